#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// The fuzzing engine's byte mutation, which also inserts the words of the
// dictionary given to the run.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t maxSize);

namespace qv::fuzz {

// text after one pass of the engine's byte mutation, at most maxSize bytes.
inline std::string mutatedText(const std::string& text, std::size_t maxSize) {
  // The engine mutates no empty input: start an empty text from one digit.
  std::string buffer = text.empty() ? std::string("0") : text.substr(0, maxSize);
  const std::size_t used = buffer.size();
  buffer.resize(maxSize);
  const std::size_t size =
      LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(buffer.data()), used, maxSize);
  buffer.resize(size);
  return buffer;
}

}  // namespace qv::fuzz
