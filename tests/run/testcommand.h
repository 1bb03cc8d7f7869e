#pragma once
// A scripted command for run tests. Its entry holds what it answers in each
// pass, and the command records every pass it was asked for with the flags
// it saw:
//   T:Query         query lines (none: it clears GetQuery)
//   T:Main          main text; T:MainIgnore the text after an Ignore
//   T:FailMain      number of main passes that report a failed check
//   T:Post          post-query lines, asked T:PostCycles times
//   T:FailCheck     number of check passes that report a failed check
//   T:FailText      the failure description
// A "MAINSEQUENCE" template with the same fields answers nothing in every pass.

#include "cmdfields.h"
#include "icmd.h"
#include "icmdform.h"

#include <QStringList>
#include <memory>

class TestCommandForm final : public ICmdForm {
public:
  QString Execute(CmdFields &list, const QString &sKey, bool bTestMode) override {
    const auto entry = list.Item(sKey);
    const auto query = list.Item(QStringLiteral("QUERY"));
    if (!entry || !query)
      return {};
    auto flag = [&](const char *key) { return query->Value(QString::fromLatin1(key)).toBool(); };
    auto set = [&](const char *key, bool on) { query->SetValue(QString::fromLatin1(key), on); };
    auto text = [&](const char *key) { return entry->Value(QString::fromLatin1(key)).toString(); };
    auto count = [&](const char *key) { return entry->Value(QString::fromLatin1(key)).toInt(); };
    auto take = [&](const char *key) {
      const int n = count(key);
      if (n > 0)
        entry->SetValue(QString::fromLatin1(key), n - 1);
      return n > 0;
    };
    const QString who = sKey + (bTestMode ? QStringLiteral(" test") : QString());
    if (flag("HIDDEN:GetQuery")) {
      Passes << who + QStringLiteral(" query");
      if (text("T:Query").isEmpty())
        set("HIDDEN:GetQuery", false);
      return text("T:Query");
    }
    if (flag("HIDDEN:PostQuery")) {
      Passes << who + QStringLiteral(" post");
      if (count("T:PostCycles") <= 0) {
        set("HIDDEN:PostQuery", false);
        return {};
      }
      return text("T:Post");
    }
    if (flag("HIDDEN:CheckPostQuery")) {
      Passes << who + QStringLiteral(" check") + (flag("HIDDEN:IgnoreQuery") ? QStringLiteral(" ignore") : QString());
      take("T:PostCycles");
      if (count("T:PostCycles") > 0)
        set("HIDDEN:PostQuery", true);
      if (take("T:FailCheck")) {
        set("HIDDEN:FailQuery", true);
        return text("T:FailText");
      }
      return {};
    }
    if (flag("HIDDEN:IgnoreQuery")) {
      Passes << who + QStringLiteral(" main ignore");
      return text("T:MainIgnore");
    }
    Passes << who + QStringLiteral(" main");
    if (take("T:FailMain")) {
      set("HIDDEN:FailQuery", true);
      return text("T:FailText");
    }
    return text("T:Main");
  }
  QStringList Passes;
};

class TestCommand final : public ICmd {
public:
  explicit TestCommand(QString key) : key_(std::move(key)) {}
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  QString Key() const override { return key_; }
  std::shared_ptr<TestCommandForm> TheForm() const { return form_; }

private:
  QString key_;
  std::shared_ptr<TestCommandForm> form_ = std::make_shared<TestCommandForm>();
};
