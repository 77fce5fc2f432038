// The HUD answers: text commands (notifications, help, subtitles, drawn text) and
// the game's own HUD parts. Each answer names its page in the game's documentation
// (citizenfx/natives).
#include <algorithm>

#include "model/game.h"

namespace sim {

namespace {

// "Processes a string ... (max len 99)": the game takes the first 99 bytes of a
// component and drops the rest.
constexpr size_t MaxComponentBytes = 99;

const char* TextCommandName(int kind) {
  static constexpr const char* names[] = {"none", "notification", "help text", "subtitle", "blip name", "text"};
  return names[kind];
}

}  // namespace

void Game::OpenText(TextCommand kind, const char* op) {
  if (textCommand_ != TextCommand::None)
    Refuse(std::string(op) + ": a " + TextCommandName(static_cast<int>(textCommand_)) +
         " command is still open (text command out of order)");
  // "STRING" shows one text component; "CELL_EMAIL_BCON" ten, the entry for a text
  // longer than one component takes (as the .NET script host posts long notifications).
  const std::string entry = TextArg(0);
  if (entry == "STRING") {
    textComponentsShown_ = 1;
  } else if (entry == "CELL_EMAIL_BCON") {
    textComponentsShown_ = 10;
  } else {
    Refuse(std::string(op) + ": unknown text entry \"" + entry + "\" (the game knows \"STRING\" and \"CELL_EMAIL_BCON\")");
  }
  textCommand_ = kind;
  textComponents_.clear();
}

// The game reads the components when the command closes: each text must still be
// there, unchanged.
std::string Game::CloseText(TextCommand kind, const char* op) {
  if (textCommand_ != kind) {
    if (textCommand_ == TextCommand::None)
      Refuse(std::string(op) + ": no " + TextCommandName(static_cast<int>(kind)) +
           " command open (text command out of order)");
    Refuse(std::string(op) + ": the open command is a " + TextCommandName(static_cast<int>(textCommand_)) +
         " command (text command out of order)");
  }
  std::string text;
  for (size_t i = 0; i < textComponents_.size(); ++i) {
    const TextComponent& c = textComponents_[i];
    if (BoundedText(c.pointer) != c.copy)
      Refuse(std::string(op) + ": the text \"" + c.copy + "\" changed before its command closed");
    if (i < textComponentsShown_) text += c.shown;  // the entry has no place for the rest
  }
  textCommand_ = TextCommand::None;
  textComponents_.clear();
  return text;
}

void Game::ExecuteHud(Op op) {
  World& w = *world_;
  const std::string opName(Info(op).name);
  const char* opc = opName.c_str();
  switch (op) {
    case Op::ShowHudComponentThisFrame:  // HUD/ShowHudComponentThisFrame.md
      w.frame.hudComponents.push_back(IntArg(0));
      break;
    case Op::SetNotificationTextEntry:  // HUD/BeginTextCommandThefeedPost.md
      OpenText(TextCommand::Notification, opc);
      break;
    case Op::BeginHelpText:  // HUD/BeginTextCommandDisplayHelp.md
      OpenText(TextCommand::Help, opc);
      break;
    case Op::BeginSubtitle:  // HUD/BeginTextCommandPrint.md
      OpenText(TextCommand::Subtitle, opc);
      break;
    case Op::SetTextEntry:  // HUD/BeginTextCommandDisplayText.md
      OpenText(TextCommand::Display, opc);
      break;
    case Op::AddTextComponentString: {  // HUD/AddTextComponentSubstringPlayerName.md
      if (textCommand_ == TextCommand::None)
        Refuse(std::string(opc) + ": no text command open (text command out of order)");
      std::string copy = TextArg(0);
      std::string shown = copy.substr(0, MaxComponentBytes);
      if (shown.size() < copy.size())
        Note("text component cut to " + std::to_string(MaxComponentBytes) + " bytes: \"" + copy + "\" shows as \"" +
             shown + "\"");
      textComponents_.push_back({TextPointer(0), std::move(copy), std::move(shown)});
      break;
    }
    case Op::DrawNotification: {  // HUD/EndTextCommandThefeedPostTicker.md
      // Every post is a new feed item with its own handle, whatever the feed shows.
      Notification n{w.nextNotification++, CloseText(TextCommand::Notification, opc), now_};
      const auto sameText = [&](const std::string& text) { return text == n.text; };
      const bool shown = std::any_of(w.notifications.begin(), w.notifications.end(),
                                     [&](const Notification& old) { return sameText(old.text); });
      if (shown || std::any_of(w.frame.notesRemoved.begin(), w.frame.notesRemoved.end(), sameText))
        ++w.notificationReposts;
      w.notifications.push_back(n);
      SetIntResult(n.handle);
      break;
    }
    case Op::RemoveNotification: {  // HUD/ThefeedRemoveItem.md
      const int32_t h = IntArg(0);
      for (size_t i = 0; i < w.notifications.size(); ++i) {
        if (w.notifications[i].handle != h) continue;
        w.frame.notesRemoved.push_back(w.notifications[i].text);
        w.notifications.erase(w.notifications.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
      break;
    }
    case Op::EndHelpText: {  // HUD/EndTextCommandDisplayHelp.md
      // (helpId, displayForever, playSound, overrideDuration): -1 "to use the standard
      // time", which the .NET script host measures as 7.5 s; the text stays that long
      // after its last post, however often it was posted before.
      const std::string text = CloseText(TextCommand::Help, opc);
      const int32_t duration = IntArg(3);
      w.help = HelpOnScreen{text, now_, duration > 0 ? static_cast<uint32_t>(duration) : HelpStandardMs, BoolArg(1)};
      w.frame.helpText = text;
      w.frame.helpBeep = w.frame.helpBeep || BoolArg(2);
      break;
    }
    case Op::EndSubtitle: {  // HUD/EndTextCommandPrint.md
      w.subtitle = CloseText(TextCommand::Subtitle, opc);
      w.subtitleUntil = now_ + static_cast<uint32_t>(std::max(0, IntArg(0)));
      break;
    }
    case Op::SetTextFont:  // HUD/SetTextFont.md
      textState_.font = IntArg(0);
      break;
    case Op::SetTextScale:  // HUD/SetTextScale.md
      textState_.scaleX = FloatArg(0);
      textState_.scale = FloatArg(1);
      break;
    case Op::SetTextColour:  // HUD/SetTextColour.md
      for (int i = 0; i < 4; ++i) textState_.colour[i] = IntArg(static_cast<size_t>(i));
      break;
    case Op::SetTextCentre:  // HUD/SetTextCentre.md
      textState_.centre = BoolArg(0);
      break;
    case Op::SetTextDropShadow:  // HUD/SetTextDropshadow.md
      for (int i = 0; i < 5; ++i) textState_.dropShadow[i] = IntArg(static_cast<size_t>(i));
      break;
    case Op::SetTextEdge:  // HUD/SetTextEdge.md
      for (int i = 0; i < 5; ++i) textState_.edge[i] = IntArg(static_cast<size_t>(i));
      break;
    case Op::DrawText: {  // HUD/EndTextCommandDisplayText.md
      DrawnText t{CloseText(TextCommand::Display, opc), FloatArg(0), FloatArg(1), textState_};
      w.frame.texts.push_back(std::move(t));
      // The game's text state holds for one draw.
      textState_ = {};
      break;
    }
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
