// An Asker for tests: keeps every question it is put and answers from a queue (the default reply once the
// queue is empty).
#pragma once

#include <deque>
#include <vector>

#include "foundation/question.h"

namespace rolandtest {

class RecordingAsker : public velunor::Asker {
 public:
  velunor::Reply Put(const velunor::Question& q) override {
    asked.push_back(q);
    if (replies.empty()) return {};
    velunor::Reply r = replies.front();
    replies.pop_front();
    return r;
  }
  void Answer(int button) {
    velunor::Reply r;
    r.button = button;
    replies.push_back(r);
  }
  std::vector<velunor::Question> asked;
  std::deque<velunor::Reply> replies;
};

}  // namespace rolandtest
