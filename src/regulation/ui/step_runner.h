#pragma once
// Runs a long piece of controller work as short steps, one per turn of the event loop, so
// the window stays live, shows progress and can be cancelled between two steps. Every
// step runs on the user-interface thread, as every other exchange does.

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace kt::ui {

class StepRunner : public QObject {
    Q_OBJECT
public:
    explicit StepRunner(QObject* parent = nullptr);

    // A step returns false to end the work early (nothing left worth doing).
    using Step = std::function<bool()>;
    // Starts `steps`; `done` runs at the end with whether every step ran.
    void Start(std::vector<Step> steps, std::function<void(bool complete)> done);
    void Cancel();
    bool Running() const { return running_; }

signals:
    void progress(int done, int total);
    void runningChanged(bool running);

private:
    void next();
    void finish(bool complete);

    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t at_ = 0;
    std::function<void(bool)> done_;
    bool running_ = false;
};

} // namespace kt::ui
