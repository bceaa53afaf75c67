// The Linux backend's /proc and /sys readers on small fixture trees.
#include "kernel/kernel.h"
#include "kernel/kernel_linux.h"
#include "support/fresh_process.h"
#include "support/skip.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <vector>

namespace about {
namespace {

void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

struct cpu {
    int number, package, core;
};

// A sysfs tree with the given online list and topology.
void make_topology(const std::string& root, const std::string& online,
                   const std::vector<cpu>& cpus) {
    const std::string dir = root + "/sys/devices/system/cpu/";
    write_file(dir + "online", online + "\n");
    for (const auto& c : cpus) {
        const std::string topology = dir + "cpu" + std::to_string(c.number) + "/topology/";
        write_file(topology + "physical_package_id", std::to_string(c.package) + "\n");
        write_file(topology + "core_id", std::to_string(c.core) + "\n");
    }
}

TEST(LinuxCoreCount, CountsDistinctPackageCorePairsOfOnlineProcessors) {
    const test::temp_dir root;
    // Two sockets of two cores with two threads each; core numbers repeat per
    // socket, as they do on real machines.
    make_topology(
        root.path(), "0-7",
        {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {4, 0, 0}, {5, 0, 1}, {6, 1, 0}, {7, 1, 1}});
    std::int32_t cores = -1;
    ASSERT_EQ(linux_backend::core_count(root.path(), &cores), 0);
    EXPECT_EQ(cores, 4);
}

TEST(LinuxCoreCount, OnlyOnlineProcessorsCount) {
    const test::temp_dir root;
    // cpu1 is offline: its topology is still there but not listed.
    make_topology(root.path(), "0,2-3", {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 2}});
    std::int32_t cores = -1;
    ASSERT_EQ(linux_backend::core_count(root.path(), &cores), 0);
    EXPECT_EQ(cores, 2);
}

TEST(LinuxCoreCount, MissingOrBrokenFilesFail) {
    const test::temp_dir root;
    std::int32_t cores = 7;
    EXPECT_EQ(linux_backend::core_count(root.path(), &cores), -1);
    make_topology(root.path(), "garbage", {});
    EXPECT_EQ(linux_backend::core_count(root.path(), &cores), -1);
    make_topology(root.path(), "0-1", {{0, 0, 0}}); // cpu1 has no topology
    EXPECT_EQ(linux_backend::core_count(root.path(), &cores), -1);
    EXPECT_EQ(cores, 7);
}

// A list the kernel cannot have written (a hostile file bound over the real
// one, say) gives no count, however its processors' topology reads.
TEST(LinuxCoreCount, AListNamingProcessorsTheKernelCannotHaveGivesNoCount) {
    struct list_case {
        const char* online;
        std::vector<cpu> cpus;
        int result;
    };
    const list_case cases[] = {
        {"8191", {{8191, 0, 0}}, 0},               // the highest number Linux gives
        {"0,8192", {{0, 0, 0}, {8192, 0, 1}}, -1}, // one past it
        {"0,4294967296", {{0, 0, 0}}, -1},
        {"3-1", {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}}, -1}, // a range backwards
        {"-1", {{0, 0, 0}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.online);
        const test::temp_dir root;
        make_topology(root.path(), c.online, c.cpus);
        std::int32_t cores = 7;
        EXPECT_EQ(linux_backend::core_count(root.path(), &cores), c.result);
        EXPECT_EQ(cores, c.result == 0 ? 1 : 7);
    }
}

// Neither a range of a hundred million processors nor an endless file is read
// into memory: in a process that may not grow past 256 MiB, each gives no fact.
TEST(LinuxCoreCount, AHugeListNeitherExhaustsMemoryNorEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' runtime needs more address space than the limit";
#endif
    const test::temp_dir root;
    const std::string dir = root.path() + "/sys/devices/system/cpu/";
    write_file(dir + "cpu0/topology/physical_package_id", "0\n");
    write_file(dir + "cpu0/topology/core_id", "0\n");
    test::in_fresh_process([&] {
        const rlimit limit{256 << 20, 256 << 20};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
        std::int32_t cores = 7;
        write_file(dir + "online", "0-99999999\n");
        EXPECT_EQ(linux_backend::core_count(root.path(), &cores), -1);
        std::filesystem::remove(dir + "online");
        std::filesystem::create_symlink("/dev/zero", dir + "online");
        EXPECT_EQ(linux_backend::core_count(root.path(), &cores), -1);
        EXPECT_EQ(cores, 7);
        // The same for the processor's name.
        std::filesystem::create_directories(root.path() + "/proc");
        std::filesystem::create_symlink("/dev/zero", root.path() + "/proc/cpuinfo");
        char model[1024];
        std::size_t length = sizeof model;
        EXPECT_EQ(linux_backend::cpu_model(root.path(), model, &length), -1);
    });
}

// The processor count comes from the C library, which reads the online list
// that a mount namespace can forge: a count the kernel cannot have (above
// 8192) gives none, and the report leaves its line out.
TEST(LinuxProcessorCount, AForgedOnlineListNamingMoreProcessorsThanAKernelCanHaveGivesNoCount) {
    ABOUT_SKIP_IF(test::why_no_namespace("-m"));
    struct Case {
        const char* online;
        int result;
        std::int32_t count;
    };
    const std::vector<Case> cases = {
        {"0-3", 0, 4},
        {"0-8191", 0, 8192},
        {"0-8192", -1, 7},
        {"0-99999999", -1, 7},
    };
    const test::temp_dir root;
    const std::string forged = root.path() + "/online";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.online);
        write_file(forged, std::string(c.online) + "\n");
        test::in_fresh_process([&] {
            ASSERT_EQ(unshare(CLONE_NEWNS), 0);
            ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
            ASSERT_EQ(
                mount(forged.c_str(), "/sys/devices/system/cpu/online", nullptr, MS_BIND, nullptr),
                0);
            std::int32_t count = 7;
            EXPECT_EQ(kernel_processor_count(&count), c.result);
            EXPECT_EQ(count, c.count);
        });
    }
}

constexpr const char* two_processors = "processor\t: 0\n"
                                       "vendor_id\t: GenuineIntel\n"
                                       "model name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
                                       "\n"
                                       "processor\t: 1\n"
                                       "model name\t: Something Else\n";

TEST(LinuxCpuModel, TakesTheFirstProcessorsModelName) {
    const test::temp_dir root;
    write_file(root.path() + "/proc/cpuinfo", two_processors);
    char model[1024];
    std::size_t length = sizeof model;
    ASSERT_EQ(linux_backend::cpu_model(root.path(), model, &length), 0);
    EXPECT_STREQ(model, "Intel(R) Xeon(R) CPU @ 2.20GHz");
}

// Lines are read up to a bound well above the kernel's longest (the flags).
TEST(LinuxCpuModel, LongLinesAndALastLineWithoutLineFeedAreRead) {
    const test::temp_dir root;
    write_file(root.path() + "/proc/cpuinfo",
               "flags\t: " + std::string(8000, 'f') + "\nmodel name\t: Last Line");
    char model[1024];
    std::size_t length = sizeof model;
    ASSERT_EQ(linux_backend::cpu_model(root.path(), model, &length), 0);
    EXPECT_STREQ(model, "Last Line");
}

TEST(LinuxCpuModel, FailsWithoutModelNameOrRoom) {
    const test::temp_dir root;
    char model[1024];
    std::size_t length = sizeof model;
    EXPECT_EQ(linux_backend::cpu_model(root.path(), model, &length), -1); // no file
    // Some architectures list no "model name" at all.
    write_file(root.path() + "/proc/cpuinfo",
               "processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n");
    EXPECT_EQ(linux_backend::cpu_model(root.path(), model, &length), -1);
    write_file(root.path() + "/proc/cpuinfo", two_processors);
    std::size_t small = 10;
    EXPECT_EQ(linux_backend::cpu_model(root.path(), model, &small), -1);
}

} // namespace
} // namespace about
