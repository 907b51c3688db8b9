/*
 * Turns an errno value into a Japanese sentence for the user. The lookup is a switch over the
 * error constants that hands back a string literal, or null for a number it has no case for. The
 * public function copies that literal into a string, or builds a general message carrying the
 * number when the lookup gives null. No state is kept and errno itself is not read, so a caller
 * has to save the number before another call overwrites it.
 */
#include "fs/SystemError.h"

#include <cerrno>
#include <string>

namespace {

// What the file, folder, process and socket calls the program makes can
// answer. EAGAIN and EWOULDBLOCK, ENOTSUP and EOPNOTSUPP, EDEADLK and
// EDEADLOCK are one number each on Linux, so only one of each pair is a case.
const char* Known(int err) {
  // Each case gives a literal, which lives as long as the program, so the bare pointer stays valid
  // after the return.
  switch (err) {
    case EPERM: return "この操作は許可されていません";
    case ENOENT: return "ファイルまたはフォルダがありません";
    case ESRCH: return "そのプロセスはありません";
    case EINTR: return "割り込みで中断されました";
    case EIO: return "入出力エラーが起きました (ディスクや接続の不具合のおそれがあります)";
    case ENXIO: return "デバイスまたはアドレスがありません";
    case E2BIG: return "引数が長すぎます";
    case ENOEXEC: return "実行できる形式ではありません";
    case EBADF: return "ファイル記述子が正しくありません";
    case ECHILD: return "子プロセスがありません";
    // Also the text for a lock held elsewhere: TryLock reports EWOULDBLOCK, which is this same
    // number on Linux.
    case EAGAIN: return "いまは使えません。しばらくしてからやり直してください";
    case ENOMEM: return "メモリが足りません";
    case EACCES: return "アクセスが拒否されました (権限がありません)";
    case EFAULT: return "アドレスが正しくありません";
    case ENOTBLK: return "ブロック デバイスではありません";
    case EBUSY: return "使用中です";
    case EEXIST: return "同じ名前のファイルまたはフォルダがすでにあります";
    case EXDEV: return "別のファイル システムへは移せません";
    case ENODEV: return "そのデバイスはありません";
    case ENOTDIR: return "フォルダではありません";
    case EISDIR: return "フォルダです";
    // Not only from the system: MoveToTrash sets EINVAL itself for a relative path, for "/" and
    // for a path with a NUL byte in it.
    case EINVAL: return "引数が正しくありません";
    case ENFILE: return "システム全体で開いているファイルが多すぎます";
    case EMFILE: return "開いているファイルが多すぎます";
    case ENOTTY: return "端末ではありません";
    case ETXTBSY: return "実行中のプログラムのファイルです";
    case EFBIG: return "ファイルが大きすぎます";
    case ENOSPC: return "ディスクに空きがありません";
    case ESPIPE: return "位置を移せない種類のファイルです";
    case EROFS: return "読み取り専用のファイル システムです";
    case EMLINK: return "リンクが多すぎます";
    case EPIPE: return "相手が接続を閉じました";
    case EDOM: return "値が範囲の外です";
    case ERANGE: return "結果が大きすぎます";
    case EDEADLK: return "互いに待ち合うため中止しました";
    case ENAMETOOLONG: return "名前が長すぎます";
    case ENOLCK: return "ロックを使えません";
    case ENOSYS: return "この機能はシステムにありません";
    case ENOTEMPTY: return "フォルダが空ではありません";
    // The link is named first because an open that refuses links gives ELOOP for a single one, not
    // just for a long chain.
    case ELOOP: return "シンボリック リンクです (またはリンクが何重にもなっています)";
    case ENODATA: return "データがありません";
    case ETIME: return "時間切れです";
    case ENOLINK: return "リンク先に届きません";
    case EPROTO: return "通信の手順に誤りがあります";
    case EBADMSG: return "データが壊れています";
    case EOVERFLOW: return "値が大きすぎて扱えません";
    case EILSEQ: return "文字として読めないバイト列です";
    case EUSERS: return "ユーザーが多すぎます";
    case ENOTSOCK: return "ソケットではありません";
    case EDESTADDRREQ: return "送り先が指定されていません";
    case EMSGSIZE: return "メッセージが長すぎます";
    case EPROTOTYPE: return "ソケットの種類が通信の手順に合いません";
    case ENOPROTOOPT: return "その通信の設定はありません";
    case EPROTONOSUPPORT: return "その通信の手順には対応していません";
    case ESOCKTNOSUPPORT: return "その種類のソケットには対応していません";
    case EOPNOTSUPP: return "この操作には対応していません";
    case EPFNOSUPPORT: return "その通信の方式には対応していません";
    case EAFNOSUPPORT: return "その種類のアドレスには対応していません";
    case EADDRINUSE: return "アドレスはすでに使われています";
    case EADDRNOTAVAIL: return "そのアドレスは使えません";
    case ENETDOWN: return "ネットワークが止まっています";
    case ENETUNREACH: return "ネットワークに届きません";
    case ENETRESET: return "ネットワークが接続を切りました";
    case ECONNABORTED: return "接続が中断されました";
    case ECONNRESET: return "接続が相手から切られました";
    case ENOBUFS: return "通信に使えるメモリが足りません";
    case EISCONN: return "すでに接続しています";
    case ENOTCONN: return "接続していません";
    case ESHUTDOWN: return "接続は閉じられています";
    case ETIMEDOUT: return "接続が時間切れになりました";
    case ECONNREFUSED: return "接続を拒否されました";
    case EHOSTDOWN: return "相手のホストが止まっています";
    case EHOSTUNREACH: return "相手のホストに届きません";
    case EALREADY: return "その操作はすでに進んでいます";
    case EINPROGRESS: return "その操作はまだ終わっていません";
    case ESTALE: return "ファイルの参照が古くなっています (ネットワーク上のファイルが消えたなど)";
    case EUCLEAN: return "ファイル システムが壊れています (検査と修復が必要です)";
    case EREMOTEIO: return "接続先で入出力エラーが起きました";
    case EDQUOT: return "ディスクの使用量の上限を超えます";
    case ENOMEDIUM: return "媒体が入っていません";
    case EMEDIUMTYPE: return "媒体の種類が違います";
    case ECANCELED: return "操作が取り消されました";
    case EOWNERDEAD: return "ロックを持っていたプロセスが終わりました";
    case ENOTRECOVERABLE: return "元に戻せない状態です";
    case EKEYEXPIRED: return "鍵の期限が切れています";
    case EKEYREJECTED: return "鍵が拒否されました";
    case ERFKILL: return "無線が切られています";
    case EHWPOISON: return "メモリのページが壊れています";
    // Null, not a general text, so that Text can put the number in the message.
    default: return nullptr;
  }
}

}  // namespace

std::string syserror::Text(int err) {
  // The null test has to come first: building a std::string from a null pointer is undefined.
  if (const char* text = Known(err)) return text;
  // Zero has no case either, so Text(0) ends in "(番号 0)" and reads as an error; call this only
  // after a failure.
  return "システム エラー (番号 " + std::to_string(err) + ")";
}
