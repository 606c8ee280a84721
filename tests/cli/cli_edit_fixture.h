// What the tests of qeltcp's editing commands share: the sandbox's
// services file in a known state, the copy command's token, a network of
// the test's own, and qeltcp run as a process on them.
#ifndef QELTEST_CLI_EDIT_FIXTURE_H
#define QELTEST_CLI_EDIT_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ephemeral_note.h"
#include "private_network.h"
#include "process_runner.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "token_file.h"

namespace qeltest {

inline constexpr const char* kToken = "CliEdit0Token123";

inline constexpr const char* kServices =
    "# fixture\n"
    "ssh\t\t22/tcp\n"
    "qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
    "qelcdb1\t\t50001/udp\n";

inline std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The doctor's check of that name in its JSON, as a text (the first of
// them).
inline std::string checkOf(const std::string& out, const std::string& name) {
    const std::size_t at = out.find(R"({"check":")" + name + R"(")");
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('}', at) - at + 1);
}

// Output as one line, whatever the wrapping and indenting.
inline std::string unwrapped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            out += text[i];
        } else if (i + 1 < text.size()) {
            out += ' ';
            while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        }
    }
    return out;
}

// `text` with every `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// `text` without the words that mark a dry run.
inline std::string withoutDryRun(const std::string& text) {
    const std::string ending = replaced(text, "\"dryRun\":true,\"message\"", "\"dryRun\":false,\"message\"");
    const std::string plain = replaced(replaced(ending, " (dry run)", ""), "\"dryRun\":true,", "");
    return replaced(replaced(plain, "  would be in /etc/services", "  now in /etc/services"), "file would be installed",
                    "file installed");
}

class EditFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { enterPrivateNetwork(); }

    void SetUp() override {
        ASSERT_TRUE(token_.usable()) << "this build keeps the token file outside /etc";
        token_.write(std::string(kToken) + "\n");
        given(kServices);
    }

    static void given(const std::string& services) {
        writeEtcFile("services", services);
        unlink("/etc/services-");
        services::removeTempCopies();
    }

    // Standard output, after checking the status and that nothing went to
    // standard error.
    static std::string output(const std::vector<std::string>& args, int status) {
        const Finished run = runQeltcp(args);
        EXPECT_EQ(run.status, status) << testing::PrintToString(args) << "\n" << run.err;
        EXPECT_EQ(run.err, "") << testing::PrintToString(args);
        return run.out;
    }

    TokenFile token_;
};

}  // namespace qeltest

#endif
