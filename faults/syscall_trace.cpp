/*
 * Runs a program under strace, first to list its calls on the work directory and then to make one
 * of them fail. traceFileCalls turns each line of the trace into a syscall name, a running number
 * and a path, and keeps the calls inside the work directory. That number goes to
 * runWithFailingCall, whose strace run counts calls the same way, so both runs need the same
 * program, arguments and starting files to hit the same call. Both use -y, which prints a
 * descriptor with its path, as in 3</tmp/w/a>, and the parsing relies on it.
 */
#include "faults/syscall_trace.h"

#include <filesystem>
#include <fstream>

#include "testsupport/temp_dir.h"

namespace qv::testing {

namespace {

namespace fs = std::filesystem;

// Sanitizer builds: the leak checker cannot run under ptrace.
const char* const noLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// Undoes strace's escaping of a quoted string starting at text[at] (the
// opening quote); stops behind the closing quote.
std::string unquote(const std::string& text, std::size_t& at) {
  std::string value;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (text[at] != '\\' || at + 1 >= text.size()) {
      value += text[at];
      continue;
    }
    const char c = text[++at];
    switch (c) {
      case 'n': value += '\n'; break;
      case 't': value += '\t'; break;
      case 'r': value += '\r'; break;
      case 'v': value += '\v'; break;
      case 'f': value += '\f'; break;
      default:
        if (c >= '0' && c <= '7') {
          int code = 0;
          // Takes at most three octal digits: \101 gives 1, 8, then 65, the letter A.
          for (int digits = 0; digits < 3 && at < text.size() &&
                               text[at] >= '0' && text[at] <= '7';
               ++digits, ++at)
            code = code * 8 + (text[at] - '0');
          // The outer loop steps forward itself, so go back to the last digit or the character
          // after it is lost.
          --at;
          value += static_cast<char>(code);
        } else {
          value += c;  // \" and \\ .
        }
    }
  }
  // With no closing quote this leaves at one past text.size(), so check it before indexing.
  ++at;
  return value;
}

// The decoded path in the first <...> at or after at.
std::string decodedPath(const std::string& line, std::size_t at = 0) {
  const std::size_t open = line.find('<', at);
  const std::size_t close = line.find('>', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

// The file or directory a traced call touched: the named path for the calls
// that take one (relative to the decoded directory descriptor, or to
// workDir), the decoded descriptor's path for the others.
std::string touchedPath(const std::string& syscall, const std::string& line,
                        const std::string& workDir) {
  // The prefix test covers rename, renameat and renameat2. Only the first quoted name is read, so
  // a rename counts under its old name.
  const bool takesName = syscall == "openat" || syscall == "open" ||
                         syscall.rfind("rename", 0) == 0;
  if (!takesName) return decodedPath(line);
  std::size_t quote = line.find('"');
  if (quote == std::string::npos) return {};
  const std::string name = unquote(line, quote);
  if (!name.empty() && name[0] == '/') return name;
  std::string base = workDir;
  if (syscall == "openat" || syscall == "renameat" || syscall == "renameat2") {
    // Search only before the name: an openat line can end in = 3</tmp/w/a>, which is the result
    // and not the directory. With no decoded directory there, workDir stays the base.
    const std::string directory = decodedPath(line.substr(0, line.find('"')));
    if (!directory.empty()) base = directory;
  }
  std::string path = (fs::path(base) / name).lexically_normal().string();
  if (path.size() > 1 && path.back() == '/') path.pop_back();  // "dir/."
  return path;
}

// The added slash keeps /tmp/ab from counting as inside /tmp/a.
bool inside(const std::string& path, const std::string& directory) {
  return path == directory || path.rfind(directory + "/", 0) == 0;
}

std::string joined(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
  return list;
}

std::vector<std::string> traceLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the traced writes to descriptor 2 carried.
std::string messagesOf(const std::vector<std::string>& lines) {
  std::string messages;
  for (const std::string& line : lines) {
    // Matches descriptor 2 only in the form that -y prints.
    if (line.rfind("write(2<", 0) != 0) continue;
    std::size_t quote = line.find('"');
    if (quote != std::string::npos) messages += unquote(line, quote);
  }
  return messages;
}

}  // namespace

bool straceWorks() {
  TempDir dir;
  Conditions conditions;
  conditions.workDir = dir.path().string();
  conditions.wrapper = {"strace", "-qq", "-o", "/dev/null"};
  // strace passes on the exit status of the program it ran, so 0 means that it started and traced
  // it; a missing strace ends as 127.
  return runUnder(conditions, "/bin/true", {}).exitStatus == 0;
}

std::vector<FileCall> traceFileCalls(const Conditions& conditions,
                                     const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& syscalls) {
  TempDir traceDir;
  const std::string trace = traceDir.file("trace");
  Conditions traced = conditions;
  traced.wrapper = {"strace", "-qq", "-y", "-o", trace, "-e",
                    "trace=" + joined(syscalls)};
  // Added last, so it replaces an ASAN_OPTIONS setting from the caller.
  traced.environment.push_back(noLeakCheck);
  runUnder(traced, program, args);

  // strace prints resolved descriptor paths, so a work directory reached through a symbolic link
  // would not match without this.
  const std::string workDir = fs::canonical(conditions.workDir).string();
  std::vector<FileCall> calls;
  std::vector<std::pair<std::string, int>> counts;
  int order = 0;
  for (const std::string& line : traceLines(trace)) {
    const std::string syscall = line.substr(0, line.find('('));
    int number = 0;
    for (auto& [name, count] : counts)
      if (name == syscall) number = ++count;
    // Count before filtering by path, because when= counts calls outside the work directory too.
    // If a library is opened first and the image second, the image gets number 2 and order 1.
    if (number == 0) counts.emplace_back(syscall, number = 1);
    const std::string path = touchedPath(syscall, line, workDir);
    if (inside(path, workDir)) calls.push_back({syscall, number, order, path});
    ++order;
  }
  return calls;
}

FailedCallRun runWithFailingCall(const Conditions& conditions,
                                 const std::string& program,
                                 const std::vector<std::string>& args,
                                 const FileCall& call, bool fromThenOn) {
  TempDir traceDir;
  const std::string trace = traceDir.file("trace");
  Conditions injected = conditions;
  // write is traced whatever call fails, so that messages can be collected, up to 256 bytes from
  // each write. Number 3 gives when=3 for that call alone and when=3+ for it and all later ones.
  injected.wrapper = {
      "strace", "-qq", "-y", "-s", "256", "-o", trace,
      "-e", "trace=write," + call.syscall,
      "-e", "inject=" + call.syscall + ":error=ENOSPC:when=" +
                std::to_string(call.number) + (fromThenOn ? "+" : "")};
  injected.environment.push_back(noLeakCheck);
  FailedCallRun run;
  run.result = runUnder(injected, program, args);
  run.messages = messagesOf(traceLines(trace));
  return run;
}

bool sanitizerRuntimeStopped(const FailedCallRun& run) {
  // Both texts are required, so an ordinary sanitizer report without a failed CHECK does not
  // count.
  return run.messages.find("Sanitizer") != std::string::npos &&
         run.messages.find("CHECK failed") != std::string::npos;
}

}  // namespace qv::testing
