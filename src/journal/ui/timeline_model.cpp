/*
 * Feeds a view one controller's timeline from the journal store, page by page. Show resets the
 * rows and loads the first page, and the view then pulls further pages through canFetchMore and
 * fetchMore until a page comes back short. Each loaded entry is kept beside its finished cell
 * texts, under the same row number, so painting a row never goes back to the store.
 */
#include "journal/ui/timeline_model.h"

#include "common/ui/colour_mix.h"
#include "common/ui/status_colour.h"

#include <QApplication>
#include <QBrush>
#include <QColor>

namespace kt::ui {

TimelineModel::TimelineModel(QObject* parent) : QAbstractTableModel(parent) {}

// The store is kept as a plain pointer and asked again on later scrolling, so it has to stay alive
// until the next Show.
void TimelineModel::Show(journal::JournalStore* store, const journal::TimelineQuery& query) {
    beginResetModel();
    store_ = store;
    query_ = query;
    query_.offset = 0;
    query_.limit = kPageSize;
    entries_.clear();
    cells_.clear();
    more_ = store_ != nullptr;
    endResetModel();
    // Fetched after the reset has ended, since inserting rows may not be nested inside a model
    // reset. With a null store more_ is false and this returns at once.
    fetchMore({});
}

int TimelineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TimelineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : journal::kTimelineColumns;
}

QVariant TimelineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const journal::TimelineEntry& entry = Entry(index.row());
    const bool snapshot = entry.kind == journal::EntryKind::Snapshot;
    switch (role) {
    case Qt::DisplayRole:
        return cells_[std::size_t(index.row())][std::size_t(index.column())];
    case Qt::BackgroundRole: {
        // Tints of the theme's own colours, so the rows' text reads on a dark theme too.
        const QPalette palette = QApplication::palette();
        if (snapshot)
            return QBrush(MixedColour(palette.color(QPalette::Highlight),
                                      palette.color(QPalette::Base), 0.15f));
        if (entry.write.outcome != journal::WriteOutcome::Accepted)
            return QBrush(StatusTint(StatusKind::Bad, palette));
        return {};
    }
    case kKindRole:
        return snapshot ? "snapshot" : "write";
    case kIdRole:
        return QVariant::fromValue<qint64>(entry.id);
    default:
        return {};
    }
}

QVariant TimelineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return journal::TimelineHeaders()[std::size_t(section)];
}

bool TimelineModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && more_;
}

void TimelineModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !more_) return;
    // The rows already held are the offset, so the query must not change between pages.
    query_.offset = entries_.size();
    std::vector<journal::TimelineEntry> page = store_->Timeline(query_);
    // A full page means there may be more. With exactly 400 entries the third fetch comes back
    // empty and ends the paging.
    more_ = page.size() == kPageSize;
    // An empty page is either the end or a refusal, and only the store's error tells which. It
    // must return here, because an empty range cannot be announced to the view.
    if (page.empty()) {
        if (!store_->error().empty()) emit failed(QString::fromStdString(store_->error()));
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (journal::TimelineEntry& entry : page) {
        // The texts are made before the entry is moved away below.
        const auto cells = journal::TimelineCells(entry);
        auto& shown = cells_.emplace_back();
        for (std::size_t column = 0; column < cells.size(); ++column)
            shown[column] = QString::fromStdString(cells[column]);
        entries_.push_back(std::move(entry));
    }
    endInsertRows();
}

} // namespace kt::ui
