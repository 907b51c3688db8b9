#pragma once
// Deletes go to a trash of the test's own (its files/ and info/ checked on
// disk), or to none at all, for as long as the object lives.
#include <string>

#include "fs/Trash.h"

class TrashForTest {
 public:
  // home: the trash folder; empty: no trash can take anything.
  explicit TrashForTest(std::string home) {
    const Trash::Places places{std::move(home), false};
    Trash::SetPlacesForTesting(&places);
  }
  ~TrashForTest() { Trash::SetPlacesForTesting(nullptr); }
  TrashForTest(const TrashForTest&) = delete;
  TrashForTest& operator=(const TrashForTest&) = delete;
};
