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
  explicit PiecesSource(std::string bytes, std::size_t fail_at = SIZE_MAX, std::uint32_t most = 9000)
      : bytes_(std::move(bytes)), fail_at_(fail_at), most_(most) {}
  std::size_t Read(char* buf, std::size_t n) override {
    if (at_ >= fail_at_) throw std::runtime_error("read failed");
    std::size_t take = std::min({n, bytes_.size() - at_, 1 + static_cast<std::size_t>(rng_.Next(most_))});
    take = std::min(take, fail_at_ - at_);
    bytes_.copy(buf, take, at_);
    at_ += take;
    return take;
  }

 private:
  std::string bytes_;
  std::size_t fail_at_;
  std::uint32_t most_;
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

TEST(SourceForkTest, FailedReadThrowsOnTheMainSideAfterTheBytesBeforeIt) {
  // Whether the failing read is one made ahead or not, the main side gets
  // every byte before the failure, then the failure; the second side gets a
  // part of those bytes and its end.
  const std::string bytes = Bytes(100000);
  for (const std::size_t ahead : {0, 2}) {
    SCOPED_TRACE("ahead " + std::to_string(ahead));
    auto fork = std::make_shared<SourceFork>(std::make_unique<PiecesSource>(bytes, 40000), 4096, ahead, 8);
    std::unique_ptr<ByteSource> main = fork->MainSide(), second = fork->SecondSide();
    std::string second_got;
    std::thread other([&] { second_got = ReadAll(*second, 5000, 6); });
    std::string main_got;
    char buf[3000];
    EXPECT_THROW(
        for (std::size_t n; (n = main->Read(buf, sizeof buf)) > 0;) main_got.append(buf, n), std::runtime_error);
    other.join();
    EXPECT_TRUE(main_got == bytes.substr(0, 40000));
    EXPECT_LE(second_got.size(), 40000u);
    EXPECT_TRUE(bytes.compare(0, second_got.size(), second_got) == 0);
  }
}

// Counts the reads of the source.
class CountedSource : public ByteSource {
 public:
  explicit CountedSource(int* reads) : reads_(reads) {}
  std::size_t Read(char* buf, std::size_t n) override {
    ++*reads_;
    buf[0] = 'x';
    return n > 0 ? 1 : 0;
  }

 private:
  int* reads_;
};

TEST(SourceForkTest, ReadsAheadOnlyAsFarAsAsked) {
  // Without reading ahead (a pipe), the main side's read reads the source
  // once: it never waits for bytes it does not need yet.
  for (const std::size_t ahead : {0, 1, 3}) {
    int reads = 0;
    auto fork = std::make_shared<SourceFork>(std::make_unique<CountedSource>(&reads), 4096, ahead, 8);
    std::unique_ptr<ByteSource> main = fork->MainSide();
    char buf[10];
    EXPECT_EQ(main->Read(buf, sizeof buf), 1u);
    EXPECT_EQ(reads, static_cast<int>(1 + ahead)) << "ahead " << ahead;
    fork->StopSecond();
  }
}

TEST(SourceForkTest, ManySmallReadsWaitForTheSecondSideByTheirBytes) {
  // A source that gives a few bytes at a time (a pipe written slowly): the
  // main side reads 64 KiB before the second side reads at all (as the
  // reader does when it looks at the file's start), and nothing waits.
  const std::string bytes = Bytes(200000);
  auto fork = std::make_shared<SourceFork>(std::make_unique<PiecesSource>(bytes, SIZE_MAX, 100), 1 << 16, 0, 8);
  std::unique_ptr<ByteSource> main = fork->MainSide(), second = fork->SecondSide();
  std::string main_got;
  char buf[1000];
  while (main_got.size() < 65536) main_got.append(buf, main->Read(buf, sizeof buf));
  std::string second_got;
  std::thread other([&] { second_got = ReadAll(*second, 5000, 6); });
  main_got += ReadAll(*main, 3000, 8);
  other.join();
  EXPECT_TRUE(main_got == bytes);
  EXPECT_TRUE(second_got == bytes);
}

}  // namespace
}  // namespace nvet
