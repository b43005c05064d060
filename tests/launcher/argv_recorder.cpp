// Stand-in for a program that the launcher starts (the client, the browser
// opener, an installer, the launcher itself): it records how it was started
// in "<its own path>.record" - its working folder, then each argument, every
// entry followed by a zero byte - and exits with 0.
#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return 1;

    std::string record = std::string(cwd) + '\0';
    for (int i = 1; i < argc; ++i) record += std::string(argv[i]) + '\0';
    // Written under another name first, so that a reader never sees half a record.
    const std::string path = std::string(self) + ".record";
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return 1;
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) != 0 || !written) return 1;
    return std::rename(partial.c_str(), path.c_str()) == 0 ? 0 : 1;
}
