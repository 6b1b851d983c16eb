#pragma once
// Thrown out of a social request that retries until it gets an answer when
// the one who waits for it has given up (the user cancelled the sign-in). It
// leaves at a pause between two attempts, never in the middle of one.

#include <exception>

namespace kamora {

class RetriesCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "the retries were cancelled"; }
};

}  // namespace kamora
