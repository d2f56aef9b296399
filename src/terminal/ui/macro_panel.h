#pragma once
// The lower half of the terminal page: the macro folder, its files, the chosen file in an
// editable grid saved on every edit, and playback through the terminal's send operation
// with waits that a chart value of the monitor can end early.

#include "terminal/macro_player.h"

#include <QWidget>

#include <filesystem>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;

namespace kt::ui {

class AppContext;
class MacroTableModel;

class MacroPanel : public QWidget {
    Q_OBJECT
public:
    // `send` puts a command line into the terminal and runs its send operation.
    MacroPanel(AppContext& context, std::function<void(const QString&)> send,
               QWidget* parent = nullptr);
    ~MacroPanel() override;

    void BtnPlayClick();
    void BtnStopClick();
    bool Playing() const { return playing_; }
    // The macro folder, created when missing; the file list follows it.
    void SetFolder(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ComandDirectoryChange();
    void refreshFileList(const QString& select = {});
    void FileListCSVChange();
    void BtnDeleteClick();
    void Createemptyfile1Click();
    void Convertoldformatfileinitonewcsvfile1Click();
    void sendRow(int row);
    void save();
    void showState(const QString& text, bool problem = false);
    void connectionChanged(bool connected);
    void showWait(std::chrono::milliseconds left);
    // Whether a port of the connection hung up during this playback; stays true once seen.
    bool lineLost();

    AppContext& context_;
    std::function<void(const QString&)> send_;
    MacroTableModel* model_ = nullptr;
    QLineEdit* comandDirectory_ = nullptr;
    QListWidget* fileList_ = nullptr;
    QTableView* grid_ = nullptr;
    QMenu* popup_ = nullptr;
    QPushButton* btnPlay_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QPushButton* btnCycle_ = nullptr;
    QLabel* state_ = nullptr;
    std::filesystem::path file_; // the open file; empty when none could be read
    terminal::MacroPlaybackControl control_;
    bool playing_ = false;
    bool lineLost_ = false;
    bool folderShown_ = false;
};

} // namespace kt::ui
