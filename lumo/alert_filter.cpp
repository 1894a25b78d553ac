// ALERT.FILTER: a dialog with one check box per alert class that sets the
// alert level's bits.
#include <array>
#include <cstdint>

#include "lumo/alert.h"
#include "lumo/alert_level.h"
#include "lumo/dialog.h"
#include "lumo/register.h"

namespace {

// The command builds a dialog from alert_classes, shows it, and writes the check boxes back to
// lumo_alert_level only after OK. The indexes that Add answers, kept in boxes, tie each class to
// its check box in both loops.
AddIn alert_filter_command(lumo::framework_command{}, "_lumo_alert_filter@0", "ALERT.FILTER");

struct AlertClass {
    const char* name;
    std::uint32_t bit;
};

constexpr AlertClass alert_classes[] = {
    {"Error", lumo::LUMO_ALERT_ERROR},
    {"Warning", lumo::LUMO_ALERT_WARNING},
    {"Info", lumo::LUMO_ALERT_INFO},
};

constexpr int group_box = 14;
constexpr int check_box = 13;
constexpr int ok_button = 3;
constexpr int cancel_button = 2;

int filter_alerts()
{
    lumo::Dialog dialog("Alert Filter", 10, 10, 230, 90);
    dialog(dialog.Add(group_box, 10, 10, 95, 70), lumo::Dialog::text_column) = "Show alerts:";
    std::array<std::size_t, std::size(alert_classes)> boxes{};
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        boxes[k] = dialog.Add(check_box, 0, 0, 0, 0);
        dialog(boxes[k], lumo::Dialog::text_column) = alert_classes[k].name;
        // The masked bit is stored as it is, not as 0 or 1: level 3 gives 1, 2 and 0.
        dialog(boxes[k], lumo::Dialog::value_column) = static_cast<double>(lumo::lumo_alert_level & alert_classes[k].bit);
    }
    std::size_t ok = dialog.Add(ok_button, 135, 20, 0, 0);
    dialog(ok, lumo::Dialog::text_column) = "OK";
    dialog(dialog.Add(cancel_button, 135, 55, 0, 0), lumo::Dialog::text_column) = "Cancel";

    // Any answer but the OK button's index leaves the level untouched.
    if (static_cast<double>(dialog.Show()) != static_cast<double>(ok))
        return 1;
    // Each pass changes one class's bit and keeps the others: from level 3, Warning cleared and
    // Info checked gives 1, then 5.
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        if (static_cast<double>(dialog.result(boxes[k])) != 0)
            lumo::lumo_alert_level |= alert_classes[k].bit;
        else
            lumo::lumo_alert_level &= ~alert_classes[k].bit;
    }
    return 1;
}

}  // namespace

extern "C" int LUMO_STDCALL lumo_alert_filter()
{
    // An exception answers 0, where OK and Cancel both answer 1.
    return lumo::guarded_command("ALERT.FILTER", filter_alerts);
}
