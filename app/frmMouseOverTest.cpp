/*
 * Logs the hover events of a window described here as constant data. Load must come first: it
 * stores the window and creates the detector, which the other handlers use without a null check.
 * Click then starts or stops polling, and each event the detector raises ends as one appended log
 * line.
 */
#include "frmMouseOverTest.h"

#include <array>
#include <cstdint>

namespace mouseover::app {

namespace {

// Click and AppendLogLine match these names as strings, so a control renamed here must be renamed
// there too. The numbers after a name are left, top, width, height and tab index; 1545 twips make
// 103 pixels at 96 DPI.
constexpr std::array<ControlDescription, 8> kControls{{
    {ControlKind::PictureBox, u"Picture1", 3795, 4770, 1545, 1545, 5, u"", false, false,
     "Picture1.gif", u"Picture1"},
    {ControlKind::CheckBox, u"Check1", 3795, 4185, 2400, 270, 4, u"Check1"},
    {ControlKind::TextBox, u"Text1", 3795, 3285, 2400, 495, 3, u"Text1", false, false, "",
     u"Text1"},
    {ControlKind::TextBox, u"txtEventLog", 180, 255, 3180, 7155, 2, u"", true, true, "",
     u"Event log"},
    {ControlKind::CommandButton, u"Command2", 3795, 6720, 2400, 645, 1, u"Stop Polling"},
    {ControlKind::CommandButton, u"Command1", 3795, 270, 2400, 645, 0, u"Start Polling"},
    {ControlKind::Label, u"Label2", 3795, 1980, 2400, 870, 7,
     u"At presentwe only detect mouseover and mouseexit from certain types of controls, but "
     u"you should find it usefull all the same."},
    {ControlKind::Label, u"Label1", 3795, 1200, 2400, 705, 6,
     u"Press the start polling button then move the mouse arround this form."},
}};

constexpr FormDescription kForm{u" Detect Form MouseOver and MouseExit events", 6495, 7680,
                                kControls, "frmMouseOverTest.ico"};

// The window keeps no interval setting.
constexpr std::int32_t kPollingInterval = 100;

}  // namespace

const FormDescription& frmMouseOverTest::Description()
{
    return kForm;
}

void frmMouseOverTest::Load(Window& self)
{
    self_ = &self;
    FormMouseEvents = detector::clsMouseOver::Create(windowSystem_);
    FormMouseEvents->Connect(this);
}

void frmMouseOverTest::Unload()
{
    // The window can close while Command1's Click is still inside StartPolling; stopping lets that
    // call return, and the runtime's Run ends only after it has.
    FormMouseEvents->StopTimer();
}

void frmMouseOverTest::Click(std::u16string_view control)
{
    if (control == u"Command1") {
        // Returns only when polling has stopped.
        FormMouseEvents->StartPolling(*self_, kPollingInterval);
    } else if (control == u"Command2") {
        FormMouseEvents->StopTimer();
    }
}

void frmMouseOverTest::MouseOver(std::u16string& sControlName)
{
    AppendLogLine(u"MouseOver: ", sControlName);
}

void frmMouseOverTest::MouseExit(std::u16string& sControlName)
{
    AppendLogLine(u"MouseExit: ", sControlName);
}

void frmMouseOverTest::AppendLogLine(std::u16string_view prefix, std::u16string_view sControlName)
{
    std::u16string line;
    // The 2 is for CR LF: "MouseOver: " with "Check1" needs 11 + 6 + 2 = 19 characters.
    line.reserve(prefix.size() + sControlName.size() + 2);
    line.append(prefix).append(sControlName).append(u"\r\n");
    self_->AppendText(u"txtEventLog", line);
}

}  // namespace mouseover::app
