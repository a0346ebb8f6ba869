// SHA-256 checksums, written as 64 lower-case hexadecimal digits.
//
//   std::string sum = base::Sha256Hex(bytes);
//
//   base::Sha256 h;                 // the same over several pieces
//   for (const auto& f : files) h.Update(f.data);
//   std::string sum = h.FinishHex();
//
// Self-contained: the processor's SHA instructions are used where it has
// them, a portable form elsewhere, with the same digests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace base {

// The SHA-256 digest of `bytes` in lower-case hex.
std::string Sha256Hex(std::string_view bytes);

// An incremental SHA-256: Update any number of times, then FinishHex once.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  // Not copyable: the hashing state belongs to one sequence of updates.
  // A moved-from hasher may only be assigned to or destroyed.
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  // Adds `bytes` to the hashed input.
  void Update(std::string_view bytes);

  // The digest of everything passed to Update, in lower-case hex. The
  // hasher then starts over, as if newly constructed.
  std::string FinishHex();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

}  // namespace base
