#pragma once
// A controller's timeline for a table view, a page at a time: the view asks for more as it
// is scrolled, so a store holding years of entries opens as fast as one holding a day.

#include "journal/journal_store.h"

#include "journal/timeline_text.h"

#include <QAbstractTableModel>

#include <array>
#include <vector>

namespace kt::ui {

class TimelineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr std::size_t kPageSize = 200;
    // Each row's entry kind and id, under these roles of the first column.
    static constexpr int kKindRole = Qt::UserRole;
    static constexpr int kIdRole = Qt::UserRole + 1;

    explicit TimelineModel(QObject* parent = nullptr);

    // Starts over with `query` (its offset and limit are the model's) on `store`; null
    // empties the model.
    void Show(journal::JournalStore* store, const journal::TimelineQuery& query);
    const journal::TimelineEntry& Entry(int row) const { return entries_[std::size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The store refused a page: its message.
    void failed(const QString& message);

private:
    journal::JournalStore* store_ = nullptr;
    journal::TimelineQuery query_;
    std::vector<journal::TimelineEntry> entries_;
    std::vector<std::array<QString, journal::kTimelineColumns>> cells_; // one per entry
    bool more_ = false;
};

} // namespace kt::ui
