#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fs/SystemError.h"

namespace {

// Whether text holds a character of the Japanese scripts (hiragana,
// katakana, ideographs), as UTF-8.
bool HoldsJapanese(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead == 0xE3 || (lead >= 0xE4 && lead <= 0xE9)) return true;
  }
  return false;
}

TEST(SystemError, TheErrorsAUserMeetsReadAsTheyAreMeant) {
  struct Case {
    int err;
    const char* text;
  };
  const Case cases[] = {
      {ENOSPC, "ディスクに空きがありません"},
      {EACCES, "アクセスが拒否されました (権限がありません)"},
      {EROFS, "読み取り専用のファイル システムです"},
      {ENOENT, "ファイルまたはフォルダがありません"},
      {EEXIST, "同じ名前のファイルまたはフォルダがすでにあります"},
      {EDQUOT, "ディスクの使用量の上限を超えます"},
      {EIO, "入出力エラーが起きました (ディスクや接続の不具合のおそれがあります)"},
      {ELOOP, "シンボリック リンクです (またはリンクが何重にもなっています)"},
      {ENAMETOOLONG, "名前が長すぎます"},
      // One number with two names on Linux: one text.
      {EWOULDBLOCK, "いまは使えません。しばらくしてからやり直してください"},
      {ENOTSUP, "この操作には対応していません"},
  };
  for (const Case& c : cases) EXPECT_EQ(syserror::Text(c.err), c.text) << c.err;
}

// Whatever number reaches a message, the message stays Japanese: never the C
// library's English text, never empty.
TEST(SystemError, EveryNumberIsSaidInJapanese) {
  for (int err = 0; err <= 140; ++err) {
    const std::string text = syserror::Text(err);
    EXPECT_TRUE(HoldsJapanese(text)) << err << ": " << text;
    EXPECT_NE(text, std::strerror(err)) << err;
  }
  EXPECT_EQ(syserror::Text(0), "システム エラー (番号 0)");
  EXPECT_EQ(syserror::Text(-5), "システム エラー (番号 -5)");
  EXPECT_EQ(syserror::Text(100000), "システム エラー (番号 100000)");
}

// Those the file and folder operations give have texts of their own, not the
// numbered fallback.
TEST(SystemError, FileAndFolderErrorsHaveTextsOfTheirOwn) {
  for (const int err : {EPERM, ENOENT, EINTR, EIO, ENXIO, EBADF, EAGAIN, ENOMEM, EACCES, EBUSY,
                        EEXIST, EXDEV, ENODEV, ENOTDIR, EISDIR, EINVAL, ENFILE, EMFILE, ETXTBSY,
                        EFBIG, ENOSPC, ESPIPE, EROFS, EMLINK, EPIPE, ENAMETOOLONG, ENOLCK, ENOSYS,
                        ENOTEMPTY, ELOOP, ENODATA, EOVERFLOW, EILSEQ, EOPNOTSUPP, ESTALE, EUCLEAN,
                        EDQUOT, ENOMEDIUM, ECANCELED, ECONNREFUSED, ETIMEDOUT})
    EXPECT_EQ(syserror::Text(err).find("システム エラー"), std::string::npos) << err;
}

}  // namespace
