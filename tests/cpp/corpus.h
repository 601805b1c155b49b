#pragma once

// Real game records kept under tests/data/corpus, read as UTF-8 text the way
// the Python layer hands text to the readers.
#include <iconv.h>

#include <fstream>
#include <sstream>
#include <string>

#include "check.h"

inline std::string read_corpus_bytes(const std::string& name) {
    std::ifstream in(std::string(ZELKOR_TEST_DATA_DIR) + "/corpus/" + name, std::ios::binary);
    CHECK(in.good());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The file decoded from `encoding` (an iconv name: "CP932", "EUC-JP",
// "UTF-8") into UTF-8.
inline std::string read_corpus_text(const std::string& name, const char* encoding) {
    std::string in = read_corpus_bytes(name);
    iconv_t cd = iconv_open("UTF-8", encoding);
    CHECK(cd != iconv_t(-1));
    std::string out(in.size() * 3 + 16, '\0');
    char* ip = in.data();
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    CHECK(iconv(cd, &ip, &il, &op, &ol) != size_t(-1));
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}
