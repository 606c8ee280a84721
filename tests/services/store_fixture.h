// What the services-file tests share: a fixture services file in the
// sandbox, no temporary copies and fresh interposer logs before each test,
// and the checks that every call must pass whatever its result.
#ifndef QELTEST_STORE_FIXTURE_H
#define QELTEST_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "libc_fakes.h"
#include "sandbox_env.h"
#include "services_api.h"

namespace qeltest {

class StoreTest : public testing::Test {
protected:
    void SetUp() override { start(""); }

    // A fresh start with `services` as /etc/services.
    void start(const std::string& services) {
        libc::reset();
        services::removeTempCopies();
        writeEtcFile("services", services);
        services_ = services;
    }

    // Fails the plug-in's call `call` the `index`-th time (from 0) with `error`.
    static void failCall(const std::string& call, int index, int error) {
        libc::fakes().fault = [call, index, error](const std::string& c, int i) {
            return c == call && i == index ? error : 0;
        };
    }

    // The same, counting only the calls from now on.
    static void failCallFromNow(const std::string& call, int index, int error) {
        const auto& calls = libc::callOrder();
        failCall(call, static_cast<int>(std::count(calls.begin(), calls.end(), call)) + index, error);
    }

    // Nothing that the plug-in took from the heap or opened is left over.
    static void expectAllReleased() {
        EXPECT_TRUE(libc::heapLog().live.empty()) << libc::heapLog().live.size() << " allocations not released";
        EXPECT_TRUE(libc::fileLog().streams.empty()) << "a stream was left open";
        EXPECT_TRUE(libc::fileLog().descriptors.empty()) << "a descriptor was left open";
    }

    void expectServicesUntouched() const { EXPECT_EQ(readFile("/etc/services"), services_) << "/etc/services changed"; }

    std::string services_;
};

}  // namespace qeltest

#endif
