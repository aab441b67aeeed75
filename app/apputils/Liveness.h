#pragma once

#include <memory>

namespace kelmora {

// Whether an answer that arrives later (a callback on the clock, a service's reply) still has
// someone to go to. The owner keeps a Liveness; the callback captures a Token and checks it
// before it touches the owner. A token stays alive until the Liveness is renewed or goes:
// renewing cancels every callback that holds an earlier token, and the tokens handed out
// after it count again.
class Liveness {
 public:
  class Token {
   public:
    Token() = default;
    bool alive() const { return !_flag.expired(); }
    explicit operator bool() const { return alive(); }

   private:
    friend class Liveness;
    explicit Token(std::weak_ptr<const bool> flag) : _flag(std::move(flag)) {}
    std::weak_ptr<const bool> _flag;
  };

  Liveness() = default;
  Liveness(Liveness&&) noexcept = default;
  Liveness& operator=(Liveness&&) noexcept = default;
  Liveness(const Liveness&) = delete;
  Liveness& operator=(const Liveness&) = delete;

  // A token that is alive until the next renew() or until this goes.
  Token token() const { return Token(_flag); }
  // Every token handed out so far dies.
  void renew() { _flag = std::make_shared<const bool>(true); }

 private:
  std::shared_ptr<const bool> _flag = std::make_shared<const bool>(true);
};

}  // namespace kelmora
