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
  void setSource(std::string source) { source_ = std::move(source); }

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

// A text from the input for quoting in a message: at most 40 characters, and
// bytes that are no printable ASCII shown as \xNN so that nothing a terminal
// would act on reaches it.
std::string quotedInput(std::string_view text);

}  // namespace qv::exchange
