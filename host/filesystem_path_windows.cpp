#include <windows.h>

#include <climits>

#include "host/filesystem_path.h"

namespace qv {

// CP_ACP is the code page the narrow calls use: UTF-8 where the manifest
// is honoured, the ANSI code page before Windows 10 version 1903. A name
// longer than INT_MAX bytes is none that Windows takes; it converts to an
// empty path.

std::filesystem::path filesystemPath(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.size() > INT_MAX) return {};
  const int size = static_cast<int>(hostPath.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, hostPath.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, hostPath.data(), size, wide.data(), length);
  return std::filesystem::path(std::move(wide));
}

// An ANSI code page lacks most characters; a name with one of them gets no
// look-alike (best fit) that could name another file, but '?', which names
// none.
std::string hostPathOf(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty() || wide.size() > INT_MAX) return {};
  const int size = static_cast<int>(wide.size());
  const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), size, narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace qv
