#pragma once
// Shared pieces of the desktop and program tests: message boxes answered without a
// person, on top of the program test fixture.
#include "desktop/messagebox.h"
#include "tests/support/programtest.h"

#include <QList>

// Answers every box with `answer` and keeps what was asked.
class BoxRecorder
{
public:
    explicit BoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : answer(answer)
    {
        TarnMessageBox::setHook([this](const TarnMessageBox::Request &request) {
            requests.append(request);
            return this->answer;
        });
    }
    ~BoxRecorder() { TarnMessageBox::clearHook(); }

    QList<TarnMessageBox::Request> requests;
    QMessageBox::StandardButton answer;
};

class DesktopTest : public ProgramTest
{
protected:
    void TearDown() override
    {
        TarnMessageBox::clearHook();
        ProgramTest::TearDown();
    }
};
