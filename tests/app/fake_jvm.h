// Test-only stand-in for the Java VM: just the JNI functions the bridge
// calls, over plain C++ objects, so the bridge runs in the sanitizer lanes
// (where no real JVM can run). The natives are taken from JNI_OnLoad's
// RegisterNatives call, as the VM would take them.
#pragma once

#include <jni.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace opta_test {

// A Java object, class, string or array.
struct FakeObject {
  const FakeObject* cls = nullptr;  // null for a class
  std::string className;            // classes only
  std::vector<std::string> fieldNames;  // classes: the fields it declares
  std::map<std::string, int64_t> prims;
  std::map<std::string, FakeObject*> refs;
  std::u16string text;               // strings
  std::vector<FakeObject*> elements;  // object arrays
  std::vector<jint> ints;             // int arrays
};

class FakeJvm {
 public:
  FakeJvm();
  FakeJvm(const FakeJvm&) = delete;
  FakeJvm& operator=(const FakeJvm&) = delete;

  JNIEnv* env() { return &env_; }
  JavaVM* vm() { return &vm_; }

  // The registered natives (after JNI_OnLoad).
  jint Init(jobject thiz, jobject param);
  jint Process(jobject thiz);
  jint Uninit(jobject thiz);

  jobject NewOptasnap();
  jobject NewInitParameter();
  jstring NewString(const std::u16string& text);
  jobjectArray NewStringArray(const std::vector<std::u16string>& texts);

  void SetInt(jobject obj, const std::string& field, int64_t v);
  int64_t GetInt(jobject obj, const std::string& field);
  void SetRef(jobject obj, const std::string& field, jobject v);

  // Called for every handleMsg: (msg, the OutResult's best index, its selection).
  std::function<void(jint msg, int64_t best, const std::vector<jint>& selection)> onHandleMsg;

  int liveWeakRefs() const { return weakRefs_; }

  // Internals shared with the JNI function table.
  FakeObject* Make();
  FakeObject* ClassNamed(const char* name);
  std::mutex lock;
  std::map<std::string, void*> natives;
  int weakRefs_ = 0;

 private:
  JNINativeInterface_ functions_{};
  JNIEnv env_{};
  JNIInvokeInterface_ invoke_{};
  JavaVM vm_{};
  std::vector<std::unique_ptr<FakeObject>> objects_;
  std::vector<FakeObject*> classes_;
};

}  // namespace opta_test
