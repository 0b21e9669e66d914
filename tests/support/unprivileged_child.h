// Runs a piece of a test as an ordinary user. The tests run as root, who may open any device; what
// a user without permission meets is seen only in a child process that has given root up.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// Makes `path` a device only root may open (owner root, mode 0600).
bool RestrictToRoot(const std::string& path);

// Forks, drops the child to the user "nobody" (no supplementary groups) and runs `body` there; its
// result comes back as text. nullopt when this process is not root or has no such user (the test
// then has nothing to show); "child failed: ..." when the child could not report.
std::optional<std::string> RunAsUnprivilegedUser(const std::function<std::string()>& body);

}  // namespace testsupport
