// Runs the display side's fuzz target (fuzz/posix_fuzz.cpp) once on each
// file of the directories named, as libFuzzer replays a corpus: the cursor
// follower, the output's form and the pauses are held to libvterm in every
// build, not only where the fuzz targets are built. A broken check aborts
// after the file's name.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

namespace {

std::vector<std::string> files_in(const std::string& directory) {
  std::vector<std::string> files;
  if (DIR* listing = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(listing))
      if (entry->d_name[0] != '.') files.push_back(directory + "/" + entry->d_name);
    closedir(listing);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const std::string& file : files_in(argv[i])) {
      std::fprintf(stderr, "%s\n", file.c_str());
      std::ifstream in(file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  std::printf("%zu inputs replayed\n", replayed);
  return replayed > 0 ? 0 : 1;
}
