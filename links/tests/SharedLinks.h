// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "links/Links.h"

// A link source for tests: each read hands out whatever the test put in the
// shared list, as one dump.
class TSharedLinks : public ILinkSource {
 public:
  explicit TSharedLinks(std::shared_ptr<std::vector<TLink>> links) : FLinks(std::move(links)) {}
  bool Read(std::vector<TLink>& links) override {
    links = *FLinks;
    return true;
  }

 private:
  std::shared_ptr<std::vector<TLink>> FLinks;
};
