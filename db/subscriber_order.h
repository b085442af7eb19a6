#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "db/records.h"

namespace qv {

// The order of a subscriber table as the converter writes it and the
// controller searches it: by stored number, which puts shorter digit
// strings first ("9" before "00"), and subscribers of equal numbers in the
// order they came, so that the same table gives the same file on every
// host. Returns the places of the subscribers in that order.
std::vector<std::size_t> subscriberOrder(std::span<const Subscriber> subscribers);

// Puts the subscribers into that order.
void sortSubscribers(std::span<Subscriber> subscribers);

}  // namespace qv
