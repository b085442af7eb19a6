// Structure-aware mutation for the JSON importer: most inputs that blind
// byte mutation makes of a document are syntax errors, so that the checks
// behind the parser are seldom reached. This parses the document, changes
// one value (or one member, or one element), and writes it again; an input
// that does not parse, or a result that does not fit, goes to the engine's
// own byte mutation.

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "fuzz/structure_mutation.h"

namespace {

using Json = nlohmann::ordered_json;

void collect(Json& value, std::vector<Json*>& nodes) {
  nodes.push_back(&value);
  if (value.is_structured())
    for (Json& child : value) collect(child, nodes);
}

// Values at and around the bounds of the fields: counts, bytes, words,
// subscriber numbers, seconds since 1970.
const std::int64_t boundaryNumbers[] = {
    0,    1,     -1,    2,      3,      4,      5,     9,          10,         16,
    98,   99,    100,   127,    128,    255,    256,   4095,       4096,       4097,
    16383, 16384, 32767, 32768, 65535,  65536,  111110, 111111,    2147483647,
    -2147483648LL, 4294967295LL, 4294967296LL};

const char* const texts[] = {
    "",        "0",          "00000",      "99999",        "0042",      "#0",
    "#111111", "yes",        "no",         "Half-Duplex",  "Full-Duplex", "Group",
    "Off",     "Mode 1",     "Mode 4",     "restricted",   "override",  "none",
    "1992-05-11T08:30:00Z",  "1970-01-01T00:00:00Z",       "2106-02-07T06:28:15Z",
    "#0123456789ABCDEF",     "12*#,w",     "=\"0042\"",    "\x1b[31m",  "\xc3\xa9",
    "\xff"};

Json replacementFor(const Json& value, std::mt19937& random, const std::string& mutated) {
  switch (random() % 4) {
    case 0:
      return Json(boundaryNumbers[random() % std::size(boundaryNumbers)]);
    case 1:
      return Json(texts[random() % std::size(texts)]);
    case 2:
      if (value.is_number_integer()) return Json(value.get<std::int64_t>() + 1);
      if (value.is_boolean()) return Json(!value.get<bool>());
      return Json(mutated);
    default:
      return value.is_string() ? Json(mutated) : Json(nullptr);
  }
}

const char* const memberNames[] = {
    "format", "formatVersion", "configuration", "profiles", "subscribers", "number",
    "numberRaw", "id", "page", "enabled", "enabledRaw", "plus", "profile", "flagsRaw",
    "callType", "callTypeRaw", "secureSpeech", "telcoLimit", "restricted", "override",
    "digits", "systemName", "siteName", "createdAt", "createdAtSeconds", "channelCount"};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  std::mt19937 random(seed);
  if (random() % 8 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  Json document = Json::parse(data, data + size, nullptr, false);
  if (document.is_discarded()) return LLVMFuzzerMutate(data, size, maxSize);

  std::vector<Json*> nodes;
  collect(document, nodes);
  Json& node = *nodes[random() % nodes.size()];
  if (node.is_object() && !node.empty() && random() % 2 == 0) {
    auto member = node.begin();
    std::advance(member, random() % node.size());
    if (random() % 2 == 0) {
      node.erase(member);
    } else {
      // Copy a member under another known name: a misplaced or extra member.
      const Json copy = member.value();
      node[memberNames[random() % std::size(memberNames)]] = copy;
    }
  } else if (node.is_array() && !node.empty()) {
    const std::size_t index = random() % node.size();
    switch (random() % 3) {
      case 0: node.erase(node.begin() + static_cast<std::ptrdiff_t>(index)); break;
      case 1: node.push_back(node[index]); break;  // towards a full table
      default: node[index] = replacementFor(node[index], random, ""); break;
    }
  } else {
    std::string text = node.is_string() ? node.get<std::string>() : node.dump();
    text = qv::fuzz::mutatedText(text, 64);
    node = replacementFor(node, random, text);
  }

  std::string out;
  try {
    // A compact form now and then: the same document with other positions.
    out = document.dump(random() % 4 == 0 ? -1 : 2, ' ', false,
                        Json::error_handler_t::replace);
  } catch (const Json::exception&) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  out += '\n';
  if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
