/*
 * Turns command templates into the toolbox's ordered buttons and, separately, into its images.
 * Both results use the template key, which joins a button to its pictures. A null set gives no
 * buttons but still the two drag pictures.
 */
#include "toolboxbuttons.h"

#include "cmdtemplates.h"
#include "icmdform.h"
#include "shellicons.h"

namespace {

bool IsOdd(const std::vector<ToolboxButton> &buttons) { return buttons.size() % 2 == 1; }

ToolboxButton MakeFiller() {
  ToolboxButton filler;
  filler.kind = ToolboxButton::Filler;
  filler.enabled = false;
  return filler;
}

} // namespace

std::vector<ToolboxButton> BuildToolboxButtons(const CmdTemplates *templates, bool showCaptions) {
  std::vector<ToolboxButton> buttons;
  if (!templates)
    return buttons;
  bool instrumentStarted = false;
  for (const auto &cmd : *templates) {
    if (!cmd || cmd->Root())
      continue;
    // Relies on intrinsic commands coming first: the separator goes in once, before the first
    // other command.
    if (!cmd->Intrinsic() && !instrumentStarted) {
      // Three intrinsic commands get one filler, so four entries precede the separator.
      if (IsOdd(buttons))
        buttons.push_back(MakeFiller());
      instrumentStarted = true;
      ToolboxButton separator;
      separator.kind = ToolboxButton::Separator;
      buttons.push_back(separator);
    }
    const auto form = cmd->Form();
    ToolboxButton button;
    button.key = cmd->Key();
    button.title = form ? form->Title() : QString();
    // The trailing blank guarantees that the search below finds one: "Paste All" and "Paste" both
    // give the caption "Paste", an empty title an empty one.
    button.toolTip = button.title + QLatin1Char(' ');
    if (showCaptions)
      button.caption = button.toolTip.left(button.toolTip.indexOf(QLatin1Char(' ')));
    buttons.push_back(button);
  }
  if (IsOdd(buttons))
    buttons.push_back(MakeFiller());
  return buttons;
}

QHash<QString, QPixmap> BuildToolboxImages(const CmdTemplates *templates, int size) {
  QHash<QString, QPixmap> images;
  images.insert(QStringLiteral("DRAG"), shellicons::Icon(QStringLiteral("DRAG"), size));
  images.insert(QStringLiteral("NODRAG"), shellicons::Icon(QStringLiteral("NODRAG"), size));
  if (!templates)
    return images;
  for (const auto &cmd : *templates) {
    if (!cmd)
      continue;
    const auto form = cmd->Form();
    if (!form)
      continue;
    images.insert(cmd->Key(), form->CmdImage(static_cast<qint16>(size), true).value<QPixmap>());
    images.insert(cmd->Key() + QStringLiteral("INVALID"),
                  form->CmdImage(static_cast<qint16>(size), false).value<QPixmap>());
  }
  return images;
}
