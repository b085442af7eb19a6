#include "exchange/json_document.h"

#include <gtest/gtest.h>

#include <memory>

#include "testsupport/database_images.h"

namespace qv::exchange {
namespace {

TEST(JsonDocument, Placeholder) {
  auto database = std::make_unique<Database>();
  testing::fillSmallDatabase(database->tables);
  const std::string text = exportJson(database->tables);
  auto back = std::make_unique<Database>();
  Diagnostics diagnostics;
  EXPECT_EQ(importJson(text, back->tables, diagnostics), statusOk);
  for (const auto& d : diagnostics.items())
    ADD_FAILURE() << d.position.line << ":" << d.position.column << ": " << d.message;
}

}  // namespace
}  // namespace qv::exchange
