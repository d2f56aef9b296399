#pragma once
// The page "Journal": the controllers the program and kt7200 have talked to, a controller's
// timeline of writes and snapshots, the fields two snapshots (or a snapshot and the
// controller now) differ in, a snapshot taken now, and a snapshot restored through the
// flash page's restore. The page only reads the store, except when it takes a snapshot.

#include "app/ui/main_page.h"
#include "journal/journal_store.h"

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace kt::ui {

class TimelineModel;

class JournalPage : public MainPage {
    Q_OBJECT
public:
    JournalPage(AppContext& context, MainWindowServices& window);
    ~JournalPage() override;
    void Activate() override;

    void btnJournalSnapshotClick();
    void btnJournalCompareClick();    // two snapshots
    void btnJournalCompareNowClick(); // a snapshot and the controller now
    void btnJournalRestoreClick();

private:
    bool openStore();
    void showControllers(std::optional<std::int32_t> select = std::nullopt);
    void showTimeline();
    std::optional<std::int32_t> selectedController() const;
    std::vector<std::int64_t> selectedSnapshots() const;
    std::optional<journal::Snapshot> readSnapshot(std::int64_t id);
    void enableActions();
    void showState(const QString& text, bool problem = false);

    MainWindowServices& window_;
    std::unique_ptr<journal::JournalStore> store_;
    QLabel* storeProblem_ = nullptr;
    QTableWidget* controllers_ = nullptr;
    QComboBox* kind_ = nullptr;
    QComboBox* channel_ = nullptr;
    QCheckBox* useFrom_ = nullptr;
    QDateTimeEdit* from_ = nullptr;
    QCheckBox* useTo_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QLineEdit* user_ = nullptr;
    QPushButton* refresh_ = nullptr;
    TimelineModel* model_ = nullptr;
    QTableView* timeline_ = nullptr;
    QPushButton* snapshot_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* compareNow_ = nullptr;
    QPushButton* restore_ = nullptr;
    QLabel* state_ = nullptr;
    bool busy_ = false;
};

} // namespace kt::ui
