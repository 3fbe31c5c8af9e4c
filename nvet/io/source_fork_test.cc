#include "nvet/io/source_fork.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "nvet/core/lcg_testutil.h"

namespace nvet {
namespace {

// Gives `bytes` in pieces of changing sizes (as a pipe does); throws at
// `fail_at` bytes when that is below their size.
class PiecesSource : public ByteSource {
 public:
  explicit PiecesSource(std::string bytes, std::size_t fail_at = SIZE_MAX)
      : bytes_(std::move(bytes)), fail_at_(fail_at) {}
  std::size_t Read(char* buf, std::size_t n) override {
    if (at_ >= fail_at_) throw std::runtime_error("read failed");
    std::size_t take = std::min({n, bytes_.size() - at_, 1 + static_cast<std::size_t>(rng_.Next(9000))});
    take = std::min(take, fail_at_ - at_);
    bytes_.copy(buf, take, at_);
    at_ += take;
    return take;
  }

 private:
  std::string bytes_;
  std::size_t fail_at_;
  std::size_t at_ = 0;
  Lcg rng_{7};
};

std::string Bytes(std::size_t n) {
  Lcg rng(11);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng.Next(256));
  return s;
}

// Reads `side` to its end in reads of changing sizes up to `most`.
std::string ReadAll(ByteSource& side, std::size_t most, std::uint32_t seed) {
  Lcg rng(seed);
  std::string got;
  char buf[70000];
  for (;;) {
    const std::size_t n = side.Read(buf, 1 + rng.Next(static_cast<std::uint32_t>(most)));
    if (n == 0) return got;
    got.append(buf, n);
  }
}

TEST(SourceForkTest, BothSidesGetEveryByteInOrder) {
  const std::string bytes = Bytes(1 << 20);
  struct Case {
    std::size_t chunk, ahead, max_waiting, main_reads, second_reads;
  };
  for (const Case c : {Case{1 << 16, 2, 8, 65536, 65536}, Case{4096, 0, 1, 70000, 3}, Case{100, 1, 2, 7, 70000},
                       Case{1 << 16, 4, 4, 1, 65536}, Case{1, 3, 1, 5, 5}}) {
    SCOPED_TRACE("chunk " + std::to_string(c.chunk) + ", ahead " + std::to_string(c.ahead) + ", waiting " +
                 std::to_string(c.max_waiting));
    const std::string data = c.chunk == 1 ? bytes.substr(0, 20000) : bytes;
    auto fork = std::make_shared<SourceFork>(std::make_unique<PiecesSource>(data), c.chunk, c.ahead, c.max_waiting);
    std::unique_ptr<ByteSource> main = fork->MainSide(), second = fork->SecondSide();
    std::string second_got;
    std::thread other([&] { second_got = ReadAll(*second, c.second_reads, 3); });
    const std::string main_got = ReadAll(*main, c.main_reads, 5);
    other.join();
    EXPECT_TRUE(main_got == data);
    EXPECT_TRUE(second_got == data);
  }
}

TEST(SourceForkTest, SecondSideEndsWhereTheMainSideSaysOrGoes) {
  const std::string bytes = Bytes(300000);
  // EndSecond: the second side gets the bytes read so far (those the main
  // side took and the chunks read ahead), the main side reads on to the end.
  // (Room for every chunk to wait: the second side reads only afterwards.)
  {
    auto fork = std::make_shared<SourceFork>(std::make_unique<PiecesSource>(bytes), 1000, 2, 1000);
    std::unique_ptr<ByteSource> main = fork->MainSide(), second = fork->SecondSide();
    char buf[500];
    std::string main_got;
    while (main_got.size() < 50000) main_got.append(buf, main->Read(buf, sizeof buf));
    fork->EndSecond();
    const std::string second_got = ReadAll(*second, 4000, 1);
    EXPECT_GE(second_got.size(), main_got.size());
    EXPECT_LE(second_got.size(), main_got.size() + 3 * 1000);
    EXPECT_TRUE(bytes.compare(0, second_got.size(), second_got) == 0);
    main_got += ReadAll(*main, 4000, 2);
    EXPECT_TRUE(main_got == bytes);
  }
  // A main side that goes away ends the second side's bytes the same way.
  {
    auto fork = std::make_shared<SourceFork>(std::make_unique<PiecesSource>(bytes), 1000, 1, 8);
    std::unique_ptr<ByteSource> main = fork->MainSide(), second = fork->SecondSide();
    char buf[800];
    EXPECT_GT(main->Read(buf, sizeof buf), 0u);
    main.reset();
    const std::string second_got = ReadAll(*second, 4000, 1);
    EXPECT_TRUE(bytes.compare(0, second_got.size(), second_got) == 0);
    EXPECT_LE(second_got.size(), 2000u);
  }
}

TEST(SourceForkTest, StopSecondEndsAWaitingSecondSide) {
  // The second side waits for bytes the main side never reads.
  auto fork = std::make_shared<SourceFork>(std::make_unique<PiecesSource>(Bytes(10000)), 1000, 0, 8);
  std::unique_ptr<ByteSource> main = fork->MainSide(), second = fork->SecondSide();
  std::size_t got = 1;
  std::thread other([&] {
    char buf[100];
    got = second->Read(buf, sizeof buf);
  });
  fork->StopSecond();
  other.join();
  EXPECT_EQ(got, 0u);
  // The main side still gets everything, and nothing waits for the second.
  EXPECT_EQ(ReadAll(*main, 3000, 4).size(), 10000u);
}

TEST(SourceForkTest, FailedReadThrowsOnTheMainSideAndEndsTheSecond) {
  const std::string bytes = Bytes(100000);
  auto fork = std::make_shared<SourceFork>(std::make_unique<PiecesSource>(bytes, 40000), 4096, 2, 8);
  std::unique_ptr<ByteSource> main = fork->MainSide(), second = fork->SecondSide();
  std::string second_got;
  std::thread other([&] { second_got = ReadAll(*second, 5000, 6); });
  std::string main_got;
  EXPECT_THROW(main_got = ReadAll(*main, 5000, 7), std::runtime_error);
  other.join();
  EXPECT_LE(second_got.size(), 40000u);
  EXPECT_TRUE(bytes.compare(0, second_got.size(), second_got) == 0);
}

}  // namespace
}  // namespace nvet
