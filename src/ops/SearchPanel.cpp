/*
 * Runs notebook searches from the window's thread while search::Job does the work elsewhere. Run
 * stops the previous search, copies the text of unsaved notes and starts a job; the job's callback
 * posts each batch back to the widget's thread, where Add fills the list and Finish writes the
 * summary. generation_ ties a posted batch to its search, so what a stopped one still delivers is
 * dropped. OpenRow turns a row into a SearchResult using the root, pattern and sources kept from
 * that same run.
 */
#include "ops/SearchPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "fs/Path.h"
#include "ops/PatternFault.h"
#include "ops/SearchResults.h"
#include "platform/QtBytes.h"
#include "text/NoteDocument.h"

namespace {

// The longest the window's thread waits for a stopped search to end; one
// that takes longer ends on its own.
constexpr std::chrono::milliseconds kStopWait{50};

// Two decimals: 1234 ms gives "1.23".
QString Seconds(std::chrono::steady_clock::duration d) {
  return QString::number(std::chrono::duration<double>(d).count(), 'f', 2);
}

}  // namespace

SearchPanel::SearchPanel(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("ノートの検索"));
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("searchField"));
  field_->setAccessibleName(QStringLiteral("検索語"));
  field_->setPlaceholderText(QStringLiteral("ノートを検索"));
  field_->setClearButtonEnabled(true);
  // The field's one button, its clear button.
  for (QToolButton* button : field_->findChildren<QToolButton*>())
    button->setAccessibleName(QStringLiteral("検索語を消去"));
  pattern_ = new QCheckBox(QStringLiteral("正規表現(&R)"), this);
  pattern_->setObjectName(QStringLiteral("searchPattern"));
  // Clicking the switch leaves the keyboard focus where it is, so Enter still works in the field.
  pattern_->setFocusPolicy(Qt::NoFocus);
  results_ = new SearchResults(this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("searchResults"));
  list_->setAccessibleName(QStringLiteral("検索結果"));
  list_->setModel(results_);
  list_->setItemDelegate(new SearchResultDelegate(list_));
  // Spares the view from asking for the size of each row in a long list; it relies on the delegate
  // giving rows one common height.
  list_->setUniformItemSizes(true);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(field_, 1);
  row->addWidget(pattern_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(row);
  layout->addWidget(list_, 1);
  // The filter sees the keys of the field and the list before they do, which is how eventFilter
  // can take Escape and Down from them.
  field_->installEventFilter(this);
  list_->installEventFilter(this);
  connect(field_, &QLineEdit::returnPressed, this, &SearchPanel::Run);
  connect(list_, &QListView::activated, this, &SearchPanel::OpenRow);
  hide();
}

SearchPanel::~SearchPanel() {
  status = nullptr;  // the window that shows it may be going too
  // The searches' threads end before what they post to goes.
  if (job_) job_->RequestStop();
  // The stop requests go out before the first job is destroyed, so the searches wind down side by
  // side and not one after another.
  for (auto& job : stopping_) job->RequestStop();
  job_.reset();
  stopping_.clear();
}

void SearchPanel::OpenBar() {
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void SearchPanel::CloseBar() {
  Stop();
  hide();
}

QString SearchPanel::Term() const { return field_->text(); }
void SearchPanel::SetTerm(const QString& term) { field_->setText(term); }
bool SearchPanel::PatternMode() const { return pattern_->isChecked(); }
void SearchPanel::SetPatternMode(bool on) { pattern_->setChecked(on); }

std::shared_ptr<const search::Pattern> SearchPanel::MakePattern(search::PatternError* error) const {
  return search::Pattern::Make(qtbytes::ToUtf8(Term()), PatternMode(), error);
}

void SearchPanel::Reap() {
  // Jobs still at work stay in the list, so the joining of threads does not hold up the window.
  std::erase_if(stopping_, [](const std::unique_ptr<search::Job>& job) { return job->Ended(); });
}

void SearchPanel::Stop() {
  // Read before job_ is let go, because Running() looks at it; the message below is for a search
  // cut short, not for one that had finished.
  const bool wasRunning = Running();
  ++generation_;  // what the stopped search still hands on is dropped
  if (job_) {
    job_->RequestStop();
    // A job that misses the wait is parked in stopping_ until Reap finds it ended; one that made
    // it is destroyed on the next line.
    if (!job_->WaitFor(kStopWait)) stopping_.push_back(std::move(job_));
    job_.reset();
  }
  Reap();
  if (wasRunning) {
    finished_ = true;
    if (status) status(QStringLiteral("検索を中止しました。"));
  }
}

void SearchPanel::Run() {
  // Comes before the list is cleared, so batches of the old search still in the event queue cannot
  // land in the new list. An empty term therefore just stops the search and empties the list.
  Stop();
  results_->Clear();
  autoCurrent_ = QPersistentModelIndex();
  const QString term = Term();
  if (term.isEmpty()) return;
  search::PatternError error;
  searched_ = MakePattern(&error);
  if (!searched_) {
    if (status) status(PatternFault::Describe(error));
    return;
  }
  // Kept for OpenRow, which must join note names to the root that was searched even if root()
  // answers differently later.
  root_ = root ? root() : std::string();
  results_->SetRoot(root_);
  // A note with unsaved edits is searched as its box holds it; each result
  // remembers the revision of the text it was found in.
  std::vector<search::OpenText> texts;
  // texts and sources_ grow in step, so the index a result carries for an open text finds its
  // document and revision here.
  sources_.clear();
  for (const NoteDocument* document : openNotes ? openNotes() : std::vector<const NoteDocument*>()) {
    if (document == nullptr || !document->IsModified() || document->Path().empty()) continue;
    QTextDocument* text = document->Text();
    texts.push_back({document->Path(), document->File().Identity().file,
                     qtbytes::ToUtf8(document->WithLineEnds(text->toRawText(), QStringLiteral("\n")))});
    sources_.push_back({text, text->revision()});
  }
  if (status) status(QStringLiteral("検索しています…"));
  finished_ = false;
  started_ = std::chrono::steady_clock::now();
  // The callback holds its own copy. A job started at 3 is out of date once Stop makes the member
  // 4, and its batches fail the comparison below.
  const int generation = generation_;
  job_ = std::make_unique<search::Job>(
      root_, searched_, std::move(texts),
      [this, generation](std::vector<search::NoteHits>&& notes, const search::Counts& counts, bool last) {
        // The inner lambda is not mutable, so a vector captured by value would be const there;
        // through the pointer it can still be moved into Add.
        auto batch = std::make_shared<std::vector<search::NoteHits>>(std::move(notes));
        QMetaObject::invokeMethod(this, [this, generation, batch, counts, last] {
          if (generation != generation_) {
            // A late batch is also a chance to let go of the stopped job that sent it.
            Reap();
            return;
          }
          Add(std::move(*batch), counts);
          if (last) Finish(counts);
        }, Qt::QueuedConnection);
      });
}

void SearchPanel::Add(std::vector<search::NoteHits>&& notes, const search::Counts& counts) {
  // Taken before the rows go in, so the current row and the focus are set once per search, by the
  // first batch that brings rows.
  const bool first = results_->rowCount() == 0;
  results_->Add(std::move(notes));
  if (first && results_->rowCount() > 0) {
    list_->setCurrentIndex(results_->index(results_->FirstLineRow()));
    autoCurrent_ = list_->currentIndex();
    // The focus moves only if it is still in the field; a user who has gone elsewhere is not
    // pulled back.
    if (field_->hasFocus()) list_->setFocus(Qt::OtherFocusReason);
  }
  if (status && !finished_)
    status(QStringLiteral("検索しています… %1 件 (%2 ノート)").arg(counts.hits).arg(counts.notesWithHits));
}

void SearchPanel::Finish(const search::Counts& counts) {
  finished_ = true;
  // The last batch can arrive while the job's threads are still ending, and such a job is parked
  // rather than waited for. Either way job_ is null afterwards.
  if (job_ && job_->Ended()) job_.reset();
  else if (job_) stopping_.push_back(std::move(job_));  // its threads are ending
  // The list starts at its first line, unless the user went elsewhere.
  if (autoCurrent_.isValid() && list_->currentIndex() == QModelIndex(autoCurrent_))
    list_->setCurrentIndex(results_->index(results_->FirstLineRow()));
  if (!status) return;
  // With 12 hits in 3 notes out of 40 searched in 0.31 seconds, the whole message is "12 件 (3
  // ノート)。40 ノートを 0.31 秒で検索しました。"
  QString message = counts.hits == 0
                        ? QStringLiteral("見つかりませんでした")
                        : QStringLiteral("%1 件 (%2 ノート)").arg(counts.hits).arg(counts.notesWithHits);
  if (counts.truncated) message += QStringLiteral("、最初の %1 件で打ち切りました").arg(counts.hits);
  message += QStringLiteral("。%1 ノートを %2 秒で検索しました。")
                 .arg(counts.notes)
                 .arg(Seconds(std::chrono::steady_clock::now() - started_));
  if (counts.undecodable > 0)
    message += QStringLiteral("読めないノート %1 件は飛ばしました。").arg(counts.undecodable);
  status(message);
}

void SearchPanel::OpenRow(const QModelIndex& index) {
  if (!index.isValid() || !open) return;
  SearchResults::At at = results_->RowAt(index.row());
  if (at.note == nullptr || at.note->hits.empty()) return;
  // A row without a line of its own, a heading, stands for the first hit of its note.
  const search::Hit& hit = at.line != nullptr ? *at.line : at.note->hits.front();
  SearchResult result;
  result.path = Path::Combine(root_, at.note->note);
  result.line = hit.line;
  result.position = int(hit.position);
  result.length = int(hit.length);
  result.lineText = hit.text;
  if (!hit.inText.empty())
    result.match = qtbytes::FromUtf8(std::string_view(hit.text).substr(hit.inText[0].begin, hit.inText[0].size));
  result.pattern = searched_;
  // An index of 0 or more means the hit was found in an unsaved text, so the result carries that
  // document and its revision; otherwise it carries the file.
  if (at.note->open >= 0 && std::size_t(at.note->open) < sources_.size()) {
    result.document = sources_[std::size_t(at.note->open)].document;
    result.revision = sources_[std::size_t(at.note->open)].revision;
  } else {
    result.file = at.note->file;
  }
  open(result);
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // One press does one step: with a search running and the focus in the list, the first stops
    // it, the second goes to the field and the third closes the bar.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      // A running search stops first; then the list gives the keys back to
      // the field, and the field closes the bar.
      if (Running()) {
        Stop();
      } else if (watched == list_) {
        field_->setFocus(Qt::OtherFocusReason);
      } else if (watched == field_) {
        CloseBar();
        if (closed) closed();
      }
      return true;
    }
    // Down from the field goes into the list.
    if (watched == field_ && key->key() == Qt::Key_Down && results_->rowCount() > 0) {
      // With no rows the key is left to the field.
      list_->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
