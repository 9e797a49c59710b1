// CHookConfigurator: writes the hook scope into the host's option tree.
//
// It holds two nodes of the tree, opened when the host hands over its rack:
// the Hooks node (root "TestOptions" -> "Hooks") and the ALWAYS node
// ("TestOptions" -> "HooksMgr" -> "DllInjector" -> "ALWAYS"). Each update of
// the scope reverts what the previous one wrote, adds its processes, sets or
// clears the "all"/"DEFAULT" switches and commits. The add-in never deletes
// an entry: entries it created are reset with -1 at every later update, and
// entries that existed before are rewritten and later restored from the
// flags saved here.
#ifndef VELMORA_HOOKS_HOOK_CONFIGURATOR_H
#define VELMORA_HOOKS_HOOK_CONFIGURATOR_H

#include <atlbase.h>

#include <deque>
#include <utility>

#include <host.h>
#include <velmora.h>

#include "hooks/created_entry_names.h"
#include "launch/app_details.h"

// A copy of an entry as the add-in found it, saved before the entry is
// rewritten: the application with the entry's own flags, and the entry's
// name, made when the copy is, so that the revert that restores it
// allocates nothing.
struct CSavedEntry : CAppDetails {
  CSavedEntry(const CAppDetails& app, ATL::CComBSTR name, ULONGLONG serial)
      : CAppDetails(app), m_bstrName(std::move(name)), m_serial(serial) {}
  ATL::CComBSTR m_bstrName;
  ULONGLONG m_serial;
};

class CHookConfigurator {
 public:
  CHookConfigurator() = default;
  CHookConfigurator(const CHookConfigurator&) = delete;
  CHookConfigurator& operator=(const CHookConfigurator&) = delete;
  // Releases the Hooks node, then the ALWAYS node; writes nothing.
  ~CHookConfigurator();

  // Opens both nodes from the rack's "TestOptions" root; a null rack releases
  // them. The four lists are kept either way.
  [[nodiscard]] HRESULT Attach(IObjectRack* pRack);

  [[nodiscard]] HRESULT SetAllMode(bool bOn);
  [[nodiscard]] HRESULT AddProcess(const CAppDetails& app);
  [[nodiscard]] HRESULT RevertPrevious();
  [[nodiscard]] HRESULT Commit();

  // For tests and diagnostics: what the configurator holds.
  bool HasHooksNode() const { return m_spHooksNode != nullptr; }
  bool HasAlwaysNode() const { return m_spAlwaysNode != nullptr; }
  const CCreatedEntryNames::NameList& CreatedHooksEntries() const { return m_createdHooks.Names(); }
  const CCreatedEntryNames::NameList& CreatedAlwaysEntries() const { return m_createdAlways.Names(); }
  const std::deque<CSavedEntry>& SavedAlwaysEntries() const { return m_savedAlways; }
  const std::deque<CSavedEntry>& SavedHooksEntries() const { return m_savedHooks; }

 private:
  [[nodiscard]] HRESULT OpenEntry(const CAppDetails& app, ATL::CComBSTR& name) const;
  [[nodiscard]] static HRESULT GetChildNode(IOptionsNode* pParent, BSTR bstrName, ATL::CComPtr<IOptionsNode>& out);
  // The ALWAYS node below the root, into always; always unchanged when the
  // way there is missing.
  [[nodiscard]] static HRESULT LookUpAlwaysNode(IOptionsNode* root, ATL::CComPtr<IOptionsNode>& always);

  // The two halves of AddProcess, under the name OpenEntry made for app.
  [[nodiscard]] HRESULT AddHookEntry(const CAppDetails& app, const ATL::CComBSTR& name);
  [[nodiscard]] HRESULT AddInjectorEntry(const CAppDetails& app, const ATL::CComBSTR& name);

  // The entry's writes; they allocate nothing. A creation says in mayExist
  // whether the entry may be in the tree afterwards, whatever it answers.
  [[nodiscard]] HRESULT CreateHookEntry(const CAppDetails& app, BSTR name, bool& mayExist);
  [[nodiscard]] HRESULT RewriteHookEntry(const CAppDetails& app, BSTR name);
  [[nodiscard]] HRESULT CreateInjectorEntry(const CAppDetails& app, BSTR name, bool& mayExist);
  [[nodiscard]] HRESULT RewriteInjectorEntry(const CAppDetails& app, BSTR name, bool* wroteAny = nullptr);

  // A saved copy under a serial of its own, for its take-back to name it.
  [[nodiscard]] CSavedEntry MakeSavedEntry(const CAppDetails& app, const ATL::CComBSTR& name);
  static void TakeBack(std::deque<CSavedEntry>& saved, ULONGLONG serial) noexcept;

  // Made before the entry is created (the one step that may fail for lack
  // of memory), so that an entry the add-in writes is always one the next
  // revert resets; taken back only when the entry is known not to exist.
  // The host may drop an entry the add-in created (a user restoring the
  // defaults, say) and the next update creates it again: recorded once, it
  // is reset once per update.
  CCreatedEntryNames m_createdHooks;
  CCreatedEntryNames m_createdAlways;
  std::deque<CSavedEntry> m_savedAlways;
  std::deque<CSavedEntry> m_savedHooks;
  ULONGLONG m_nextSerial = 0;
  ATL::CComPtr<IOptionsNode> m_spAlwaysNode;
  ATL::CComPtr<IOptionsNode> m_spHooksNode;
};

#endif  // VELMORA_HOOKS_HOOK_CONFIGURATOR_H
