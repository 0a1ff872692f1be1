// A front end for tests: records what the engine asks of the interface and
// lets a test press the cancel button of the current progress window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/KVXDialogs.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok::test {

struct ViewLog {
    std::vector<std::string> captions;
    std::vector<int> barPositions;
    std::vector<std::string> timeTexts;
    std::vector<std::string> details;
    bool timeVisible = false;
    int statusToggles = 0;
    bool cancelEnabled = true;
    bool shown = false;
    int repaints = 0;
    std::function<void()> pressCancel;
};

class RecordingView : public ProgressView {
public:
    explicit RecordingView(std::shared_ptr<ViewLog> log) : log_(std::move(log)) {}
    void setCancelHandler(std::function<void()> onCancel) override {
        log_->pressCancel = std::move(onCancel);
    }
    void setCaption(const std::string& c) override { log_->captions.push_back(c); }
    void setBar(int, int, int position) override { log_->barPositions.push_back(position); }
    void setTimeRemainingVisible(bool v) override { log_->timeVisible = v; }
    void setTimeRemainingText(const std::string& t) override { log_->timeTexts.push_back(t); }
    void setStatusPanelVisible(bool) override { ++log_->statusToggles; }
    void setStatusText(const std::string&) override {}
    void setDetailText(const std::string& t) override { log_->details.push_back(t); }
    void setCancelEnabled(bool e) override { log_->cancelEnabled = e; }
    void show() override { log_->shown = true; }
    void repaint() override { ++log_->repaints; }
    ~RecordingView() override { log_->pressCancel = nullptr; }

private:
    std::shared_ptr<ViewLog> log_;
};

// Registers itself for its lifetime; keeps a log per progress window made.
class RecordingFrontEnd : public FrontEnd {
public:
    RecordingFrontEnd() { registerFrontEnd(this); }
    ~RecordingFrontEnd() override { registerFrontEnd(nullptr); }
    RecordingFrontEnd(const RecordingFrontEnd&) = delete;
    RecordingFrontEnd& operator=(const RecordingFrontEnd&) = delete;

    void processMessages() override {
        ++pumps;
        if (onPump) {
            onPump();
        }
    }
    std::unique_ptr<ProgressView> createProgressView() override {
        views.push_back(std::make_shared<ViewLog>());
        return std::make_unique<RecordingView>(views.back());
    }
    void cursorChanged(TCursor c) override { cursors.push_back(c); }
    bool taskDialogAvailable() override { return taskDialogs; }
    int showTaskDialog(const TaskDialogRequest& r) override {
        taskRequests.push_back(r);
        return IDOK;
    }
    int messageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons&,
                   int) override {
        messages.push_back({type, text});
        return IDOK;
    }

    int pumps = 0;
    std::function<void()> onPump;
    std::vector<std::shared_ptr<ViewLog>> views;
    std::vector<TCursor> cursors;
    bool taskDialogs = true;
    std::vector<TaskDialogRequest> taskRequests;
    std::vector<std::pair<TMsgDlgType, std::string>> messages;
};

}  // namespace nirvok::test
