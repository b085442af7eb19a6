#include "db/subscriber_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/subscriber_number.h"

namespace qv {
namespace {

// Digit strings sort shorter first, leading zeros count, and subscribers of
// one number keep the order they came in (the id tells them apart): a sort
// by the digits as text or as a decimal value, or an unstable one, fails.
TEST(SubscriberOrder, ShorterNumbersFirstAndEqualNumbersAsTheyCame) {
  const char* given[] = {"042", "9", "42", "00", "0", "42", "99999"};
  std::vector<Subscriber> table;
  for (const char* digits : given) {
    Subscriber s{};
    std::int32_t number = 0;  // the record is packed: no reference to its field
    parseSubscriberNumber(number, digits);
    s.number = number;
    s.id = static_cast<std::uint8_t>(table.size());
    table.push_back(s);
  }
  sortSubscribers(table);
  std::vector<std::string> sorted;
  for (const Subscriber& s : table) {
    char text[subscriberNumberTextSize];
    formatSubscriberNumber(s.number, text);
    sorted.push_back(std::string(text) + "#" + std::to_string(s.id));
  }
  EXPECT_EQ(sorted, (std::vector<std::string>{"0#4", "9#1", "00#3", "42#2", "42#5", "042#0",
                                              "99999#6"}));
}

}  // namespace
}  // namespace qv
