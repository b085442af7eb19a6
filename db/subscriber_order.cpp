#include "db/subscriber_order.h"

#include <algorithm>
#include <numeric>

namespace qv {

std::vector<std::size_t> subscriberOrder(std::span<const Subscriber> subscribers) {
  std::vector<std::size_t> order(subscribers.size());
  std::iota(order.begin(), order.end(), 0);
  // A stable sort: equal numbers keep their order whatever the library.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return subscribers[a].number < subscribers[b].number;
  });
  return order;
}

void sortSubscribers(std::span<Subscriber> subscribers) {
  const std::vector<std::size_t> order = subscriberOrder(subscribers);
  const std::vector<Subscriber> unsorted(subscribers.begin(), subscribers.end());
  for (std::size_t i = 0; i < order.size(); ++i) subscribers[i] = unsorted[order[i]];
}

}  // namespace qv
