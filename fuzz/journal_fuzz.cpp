// Journals of unsaved edits: whatever bytes a journal file holds, reading and
// replaying it never crashes, takes only intact records, and gives valid text
// the box can hold. The same bytes are also taken apart into a base and
// records framed right, so the replay itself meets arbitrary edits: it must
// give what a plain string model gives, stopping at the same record.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "note/Journal.h"
#include "note/NoteFile.h"

namespace {

void CheckAnyBytes(std::string_view bytes) {
  const journal::Journal j = journal::Parse(bytes);
  FUZZ_CHECK(j.size == bytes.size());
  FUZZ_CHECK(j.validEnd <= j.size);
  const journal::Replayed r = journal::Replay(j, false);
  if (j.status != journal::Journal::Status::Ok) {
    FUZZ_CHECK(!r.ok);
    FUZZ_CHECK(j.records.empty());
    return;
  }
  FUZZ_CHECK(j.recordsStart <= j.validEnd);
  FUZZ_CHECK((j.damage == journal::Damage::None) == (j.validEnd == j.size));
  std::uint64_t last = j.recordsStart;
  for (const journal::Record& record : j.records) {
    FUZZ_CHECK(record.offset >= last);
    last = record.offset + 1;
  }
  if (!r.ok) {
    FUZZ_CHECK(r.damage == journal::Damage::BadBase);
    return;
  }
  FUZZ_CHECK(notefile::IsValidUtf8(r.text));
  FUZZ_CHECK(notefile::CountChars(r.text) <= notefile::kMaxChars);
  FUZZ_CHECK(r.applied <= j.records.size());
  FUZZ_CHECK(r.Damaged() || r.applied == j.records.size());
  FUZZ_CHECK(r.damageAt <= j.size);

  // What was read, written again, reads the same.
  std::string again = journal::EncodeHeader(j.header, j.base.size()) + j.base;
  for (const journal::Record& record : j.records) again += journal::EncodeRecord(record);
  const journal::Journal k = journal::Parse(again);
  FUZZ_CHECK(k.status == journal::Journal::Status::Ok && k.damage == journal::Damage::None);
  FUZZ_CHECK(k.records.size() == j.records.size());
  for (std::size_t i = 0; i < k.records.size(); ++i) {
    FUZZ_CHECK(k.records[i].type == j.records[i].type);
    FUZZ_CHECK(k.records[i].time == j.records[i].time);
    FUZZ_CHECK(k.records[i].text == j.records[i].text);
  }
}

std::uint32_t Position(FuzzedDataProvider& p, std::size_t size) {
  // Mostly inside the text or just past it; sometimes anywhere.
  return p.ConsumeIntegralInRange(0, 7) != 0
             ? p.ConsumeIntegralInRange<std::uint32_t>(0, std::uint32_t(size + 8))
             : p.ConsumeIntegral<std::uint32_t>();
}

void CheckReplayAgainstModel(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider p(data, size);
  journal::Header header;
  header.baseKind = p.ConsumeBool() ? journal::BaseKind::Text : journal::BaseKind::File;
  header.notePath = "/n/a.txt";
  // A piece of base repeated: long enough, at times, to span many of the
  // chunks the replay keeps the text in.
  const std::string piece = p.ConsumeRandomLengthString(128);
  std::string base;
  for (int n = p.ConsumeIntegralInRange(0, 600); n >= 0; --n) base += piece;
  header.digest = digest::Sha256Of(base);
  std::string file = journal::EncodeHeader(header, base.size()) + base;
  std::vector<journal::Record> records;
  while (p.remaining_bytes() > 0 && records.size() < 64) {
    journal::Record r;
    r.type = p.ConsumeIntegralInRange(0, 7) == 0 ? journal::RecordType::Text : journal::RecordType::Edit;
    r.time = p.ConsumeIntegral<std::int64_t>();
    r.position = Position(p, base.size());
    r.removed = p.ConsumeBool() ? p.ConsumeIntegralInRange<std::uint32_t>(0, 4) : Position(p, base.size());
    r.text = p.ConsumeRandomLengthString(32);
    file += journal::EncodeRecord(r);
    records.push_back(std::move(r));
  }

  const journal::Journal j = journal::Parse(file);
  FUZZ_CHECK(j.status == journal::Journal::Status::Ok);
  FUZZ_CHECK(j.damage == journal::Damage::None && j.records.size() == records.size());
  const journal::Replayed r = journal::Replay(j, false);

  // The model: the whole text in one string, replaced in place.
  std::u16string text;
  if (header.baseKind == journal::BaseKind::File) {
    const notefile::Decoded decoded = notefile::Decode(base);
    if (decoded.status != notefile::Status::Ok) {
      FUZZ_CHECK(!r.ok && r.damage == journal::Damage::BadBase);
      return;
    }
    text = journal::ToUtf16(decoded.text);
  } else {
    if (!notefile::IsValidUtf8(base)) {
      FUZZ_CHECK(!r.ok && r.damage == journal::Damage::BadBase);
      return;
    }
    text = journal::ToUtf16(base);
  }
  FUZZ_CHECK(r.ok);
  std::size_t applied = 0;
  for (const journal::Record& record : records) {
    if (!notefile::IsValidUtf8(record.text)) break;
    const std::u16string added = journal::ToUtf16(record.text);
    if (record.type == journal::RecordType::Text) {
      text = added;
    } else {
      if (record.position > text.size() || record.removed > text.size() - record.position) break;
      text.replace(record.position, record.removed, added);
    }
    ++applied;
  }
  FUZZ_CHECK(r.applied == applied);
  FUZZ_CHECK(r.Damaged() == (applied < records.size()));
  if (applied < records.size()) {
    FUZZ_CHECK(r.damage == journal::Damage::BadEdit);
    FUZZ_CHECK(r.damageAt == j.records[applied].offset);
  }
  FUZZ_CHECK(r.text == journal::ToUtf8(text));
  CheckAnyBytes(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckAnyBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckReplayAgainstModel(data, size);
  return 0;
}
