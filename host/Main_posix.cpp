#include <string>
#include <vector>

int wfxhostMain(const std::vector<std::string>& args);

// Arguments arrive in the system's encoding, UTF-8.
int main(int argc, char** argv) {
    return wfxhostMain(std::vector<std::string>(argv + 1, argv + argc));
}
