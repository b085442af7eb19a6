#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::exchange {

// A place in a text input, both 1-based; the column counts characters
// (UTF-8 sequences), as editors show it.
struct TextPosition {
  int line = 1;
  int column = 1;
};

TextPosition positionAt(std::string_view text, std::size_t offset);

struct Diagnostic {
  std::string source;  // the input it is about, as the caller named it
  TextPosition position;
  bool warning = false;  // a warning does not stop the import
  std::string message;
};

// The problems an importer found in one input, in the order of the input.
// Errors beyond maxErrors are counted but not kept, so that a file of
// thousands of bad rows does not flood the terminal.
class Diagnostics {
 public:
  static constexpr std::size_t maxErrors = 50;

  // The input that the following items are about.
  // The name as messages show it (printableName).
  void setSource(std::string_view source);

  void error(TextPosition position, std::string message);
  void warning(TextPosition position, std::string message);

  bool hasErrors() const { return errorCount_ > 0; }
  std::size_t errorCount() const { return errorCount_; }
  // Errors found but not kept.
  std::size_t errorsLeftOut() const {
    return errorCount_ > maxErrors ? errorCount_ - maxErrors : 0;
  }
  const std::vector<Diagnostic>& items() const { return items_; }

  // Orders the kept items of each input by position; equal positions keep
  // their order, and the inputs theirs.
  void sortByPosition();

 private:
  std::string source_;
  std::size_t errorCount_ = 0;
  std::vector<Diagnostic> items_;
};

// Every text from the input that a message shows goes through one of the
// functions below, and Diagnostics passes each message it keeps through
// printableText as well. Printable ASCII (0x20 to 0x7E) stays as it stands;
// every other byte shows as \xNN, so that nothing a terminal would act on
// reaches it: no C0 control, no DEL, and no byte above 0x7F either. Letters
// beyond ASCII show by their UTF-8 bytes, too: in a terminal that takes
// 8-bit controls, the last byte of U+015B (C5 9B) is the one-byte form of
// ESC [, which would start an escape sequence.

// How many bytes of an input's text one quote shows: enough to recognise a
// cell or a token, few enough that a hostile one cannot flood the terminal.
inline constexpr std::size_t maxQuotedBytes = 40;

// text between double quotes: its first maxQuotedBytes bytes, and "..."
// after them when it is longer. The quote and the backslash show as \x22
// and \x5C, so that the quoted text ends at the only plain quote and every
// backslash in it starts an escape.
std::string quotedInput(std::string_view text);

// The same between the given quote character, keeping the last
// maxQuotedBytes bytes ("..." before them when it is longer): for what a
// reader had taken when it stopped, whose end is where the problem is.
std::string quotedInputEnd(std::string_view text, char quote);

// A text from the input without quotes, for a number or a value as written:
// its first maxQuotedBytes bytes and "..." when it is longer.
std::string inputExcerpt(std::string_view text);

// text with every byte outside printable ASCII as \xNN, nothing else
// changed and nothing cut.
std::string printableText(std::string_view text);

// A file's name as a message shows it. Names are the user's own words, and
// a folder named "Łódź Süd" must read as such, so valid UTF-8 text stays as
// it is; but a name can come from a directory other users write (a shell
// pattern picks it up), so C0 and C1 controls, DEL and every byte of an
// invalid sequence show as \xNN.
std::string printableName(std::string_view name);

}  // namespace qv::exchange
