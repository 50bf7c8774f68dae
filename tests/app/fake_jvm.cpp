// The stand-in VM's JNI function table. Field and method IDs are pointers
// to interned names; references are the objects' own addresses; the VM
// treats every thread as attached.
#include "fake_jvm.h"

#include <cstdarg>
#include <set>

namespace opta_test {

namespace {

// Fills the JNI and invocation tables with free functions that work on FakeObject records. Both
// tables carry the owning FakeJvm in reserved0, which is how a callback finds its state.
// RegisterNatives keeps the bridge's function pointers by name, so it must have run before Init,
// Process or Uninit, which call through them. Calls in the other direction arrive in
// CallVoidMethodV and end in onHandleMsg. The VM's lock guards the object list, the field
// accessors and the weak reference count; it isn't recursive, so code that holds it must not call
// Make or another accessor.
constexpr const char* kOptasnap = "com/kelvora/optasnap/postprocess/brenwick/jni/JNI_Optasnap";
constexpr const char* kInitParameter = "com/kelvora/optasnap/postprocess/brenwick/jni/InitParameter";
constexpr const char* kOutResult = "com/kelvora/optasnap/postprocess/brenwick/jni/OutResult";
constexpr const char* kHandleMsg = "handleMsg";
constexpr const char* kConstructor = "<init>";

FakeJvm* Jvm(JNIEnv* env) { return static_cast<FakeJvm*>(env->functions->reserved0); }
FakeObject* Obj(jobject o) { return reinterpret_cast<FakeObject*>(o); }
jobject Ref(FakeObject* o) { return reinterpret_cast<jobject>(o); }

// IDs: interned names, stable for the life of the process.
const std::string* Intern(const char* name) {
  // Shared by all FakeJvm instances and separate from their locks. A std::set never moves its
  // elements, so an address handed out stays valid as names are added, and a repeated name gives
  // the same address again.
  static std::mutex m;
  static std::set<std::string> names;
  std::lock_guard<std::mutex> g(m);
  return &*names.insert(name).first;
}
const std::string& Name(const void* id) { return *static_cast<const std::string*>(id); }

jclass JNICALL FindClass(JNIEnv* env, const char* name) { return reinterpret_cast<jclass>(Jvm(env)->ClassNamed(name)); }
// No exception is ever pending, so a failed lookup shows only as a null result.
jboolean JNICALL ExceptionCheck(JNIEnv*) { return JNI_FALSE; }
void JNICALL ExceptionClear(JNIEnv*) {}
// References aren't counted: objects belong to the FakeJvm and live as long as it does.
void JNICALL DeleteLocalRef(JNIEnv*, jobject) {}
jobject JNICALL NewLocalRef(JNIEnv*, jobject o) { return o; }
// Returns the object itself and only counts, so a weak reference never goes stale here;
// liveWeakRefs lets a test check that creations and deletions balance.
jweak JNICALL NewWeakGlobalRef(JNIEnv* env, jobject o) {
  std::lock_guard<std::mutex> g(Jvm(env)->lock);
  ++Jvm(env)->weakRefs_;
  return o;
}
void JNICALL DeleteWeakGlobalRef(JNIEnv* env, jweak) {
  std::lock_guard<std::mutex> g(Jvm(env)->lock);
  --Jvm(env)->weakRefs_;
}
jclass JNICALL GetObjectClass(JNIEnv*, jobject o) {
  // Null for strings, arrays and classes, because Make leaves cls unset.
  return reinterpret_cast<jclass>(const_cast<FakeObject*>(Obj(o)->cls));
}
// The signature is ignored. A name the class doesn't declare gives null, so the constructor's
// field lists decide what the bridge can find.
jfieldID JNICALL GetFieldID(JNIEnv*, jclass cls, const char* name, const char*) {
  for (const std::string& f : Obj(cls)->fieldNames)
    if (f == name) return reinterpret_cast<jfieldID>(const_cast<std::string*>(Intern(name)));
  return nullptr;
}
jmethodID JNICALL GetMethodID(JNIEnv*, jclass cls, const char* name, const char*) {
  // Copied into a std::string so that the comparisons below go by content, not by pointer.
  const std::string n = name;
  const std::string& c = Obj(cls)->className;
  if ((n == kHandleMsg && c == kOptasnap) || (n == kConstructor && c == kOutResult))
    return reinterpret_cast<jmethodID>(const_cast<std::string*>(Intern(name)));
  return nullptr;
}

int64_t Prim(JNIEnv* env, jobject o, jfieldID f) {
  std::lock_guard<std::mutex> g(Jvm(env)->lock);
  // operator[] inserts a zero for a field never set. That gives Java's default value, but it also
  // means that a read can change the map and needs the lock.
  return Obj(o)->prims[Name(f)];
}
void SetPrim(JNIEnv* env, jobject o, jfieldID f, int64_t v) {
  std::lock_guard<std::mutex> g(Jvm(env)->lock);
  Obj(o)->prims[Name(f)] = v;
}
jboolean JNICALL GetBooleanField(JNIEnv* env, jobject o, jfieldID f) { return Prim(env, o, f) != 0 ? JNI_TRUE : JNI_FALSE; }
jint JNICALL GetIntField(JNIEnv* env, jobject o, jfieldID f) { return static_cast<jint>(Prim(env, o, f)); }
jlong JNICALL GetLongField(JNIEnv* env, jobject o, jfieldID f) { return Prim(env, o, f); }
void JNICALL SetLongField(JNIEnv* env, jobject o, jfieldID f, jlong v) { SetPrim(env, o, f, v); }
void JNICALL SetIntField(JNIEnv* env, jobject o, jfieldID f, jint v) { SetPrim(env, o, f, v); }
jobject JNICALL GetObjectField(JNIEnv* env, jobject o, jfieldID f) {
  std::lock_guard<std::mutex> g(Jvm(env)->lock);
  return Ref(Obj(o)->refs[Name(f)]);
}
void JNICALL SetObjectField(JNIEnv* env, jobject o, jfieldID f, jobject v) {
  std::lock_guard<std::mutex> g(Jvm(env)->lock);
  Obj(o)->refs[Name(f)] = Obj(v);
}

jsize JNICALL GetArrayLength(JNIEnv*, jarray a) {
  const FakeObject* o = Obj(a);
  // An array fills one of the two vectors at most, so the one with content gives the length; if
  // both are empty it is 0.
  return static_cast<jsize>(o->elements.empty() ? o->ints.size() : o->elements.size());
}
jobject JNICALL GetObjectArrayElement(JNIEnv*, jobjectArray a, jsize i) { return Ref(Obj(a)->elements.at(i)); }
jintArray JNICALL NewIntArray(JNIEnv* env, jsize n) {
  FakeObject* o = Jvm(env)->Make();
  o->ints.assign(static_cast<size_t>(n), 0);
  return reinterpret_cast<jintArray>(o);
}
void JNICALL SetIntArrayRegion(JNIEnv*, jintArray a, jsize start, jsize n, const jint* v) {
  // at() throws past the end instead of growing the array: with 3 elements, start 2 and n 2, index
  // 2 is written and index 3 throws.
  for (jsize k = 0; k < n; ++k) Obj(a)->ints.at(static_cast<size_t>(start + k)) = v[k];
}
jsize JNICALL GetStringLength(JNIEnv*, jstring s) { return static_cast<jsize>(Obj(s)->text.size()); }
const jchar* JNICALL GetStringChars(JNIEnv*, jstring s, jboolean* isCopy) {
  if (isCopy != nullptr) *isCopy = JNI_FALSE;
  // Points into the string's own storage, hence JNI_FALSE for isCopy and nothing to do on release.
  return reinterpret_cast<const jchar*>(Obj(s)->text.data());
}
void JNICALL ReleaseStringChars(JNIEnv*, jstring, const jchar*) {}

// The C++ JNIEnv wrappers pass variable arguments on as a va_list.
jobject JNICALL NewObjectV(JNIEnv* env, jclass cls, jmethodID, va_list) {
  // Constructor arguments are ignored; fields start unset and read as 0 or null.
  FakeObject* o = Jvm(env)->Make();
  o->cls = Obj(cls);
  return Ref(o);
}
// handleMsg (msg, 0, 0, OutResult).
void JNICALL CallVoidMethodV(JNIEnv* env, jobject, jmethodID, va_list args) {
  // Arguments must be taken in the order and with the types they were passed, so the two unused
  // ints are read to reach the object behind them.
  const jint msg = va_arg(args, jint);
  (void)va_arg(args, jint);
  (void)va_arg(args, jint);
  FakeObject* out = Obj(va_arg(args, jobject));
  FakeJvm* jvm = Jvm(env);
  if (!jvm->onHandleMsg || out == nullptr) return;
  FakeObject* selection = out->refs["mOptasnapSelectIndex"];
  // Runs on the calling thread without the lock, so the handler may use GetInt or SetInt. The
  // selection is a temporary copy, empty if none was set; a handler that needs it later must copy
  // it.
  jvm->onHandleMsg(msg, out->prims["mOptasnapIndex"], selection != nullptr ? selection->ints : std::vector<jint>{});
}
jint JNICALL RegisterNatives(JNIEnv* env, jclass, const JNINativeMethod* methods, jint n) {
  // Keyed by name alone: class and signature are ignored, and a name registered twice keeps the
  // later pointer.
  for (jint k = 0; k < n; ++k) Jvm(env)->natives[methods[k].name] = methods[k].fnPtr;
  return 0;
}
jint JNICALL GetJavaVM(JNIEnv* env, JavaVM** vm) {
  *vm = Jvm(env)->vm();
  return JNI_OK;
}

FakeJvm* VmOwner(JavaVM* vm) { return static_cast<FakeJvm*>(vm->functions->reserved0); }
// Succeeds on any thread and for any requested version, with the same JNIEnv each time.
jint JNICALL GetEnv(JavaVM* vm, void** env, jint) {
  *env = VmOwner(vm)->env();
  return JNI_OK;
}
jint JNICALL AttachCurrentThread(JavaVM* vm, void** env, void*) { return GetEnv(vm, env, 0); }
jint JNICALL DetachCurrentThread(JavaVM*) { return JNI_OK; }

}  // namespace

// Table entries not assigned here stay null, so a bridge that starts using another JNI function
// needs both a function above and an entry here, or the call goes through a null pointer.
FakeJvm::FakeJvm() {
  functions_.reserved0 = this;
  functions_.FindClass = FindClass;
  functions_.ExceptionCheck = ExceptionCheck;
  functions_.ExceptionClear = ExceptionClear;
  functions_.DeleteLocalRef = DeleteLocalRef;
  functions_.NewLocalRef = NewLocalRef;
  functions_.NewWeakGlobalRef = NewWeakGlobalRef;
  functions_.DeleteWeakGlobalRef = DeleteWeakGlobalRef;
  functions_.GetObjectClass = GetObjectClass;
  functions_.GetFieldID = GetFieldID;
  functions_.GetMethodID = GetMethodID;
  functions_.GetBooleanField = GetBooleanField;
  functions_.GetIntField = GetIntField;
  functions_.GetLongField = GetLongField;
  functions_.SetLongField = SetLongField;
  functions_.SetIntField = SetIntField;
  functions_.GetObjectField = GetObjectField;
  functions_.SetObjectField = SetObjectField;
  functions_.GetArrayLength = GetArrayLength;
  functions_.GetObjectArrayElement = GetObjectArrayElement;
  functions_.NewIntArray = NewIntArray;
  functions_.SetIntArrayRegion = SetIntArrayRegion;
  functions_.GetStringLength = GetStringLength;
  functions_.GetStringChars = GetStringChars;
  functions_.ReleaseStringChars = ReleaseStringChars;
  functions_.NewObjectV = NewObjectV;
  functions_.CallVoidMethodV = CallVoidMethodV;
  functions_.RegisterNatives = RegisterNatives;
  functions_.GetJavaVM = GetJavaVM;
  // env_ and vm_ point at tables inside this same object, so a copy would still refer to the first
  // one's; the class can't be copied.
  env_.functions = &functions_;
  invoke_.reserved0 = this;
  invoke_.GetEnv = GetEnv;
  invoke_.AttachCurrentThread = AttachCurrentThread;
  invoke_.DetachCurrentThread = DetachCurrentThread;
  vm_.functions = &invoke_;

  struct ClassDecl {
    const char* name;
    std::vector<std::string> fields;
  };
  const ClassDecl decls[] = {
      {kOptasnap, {"mGlobalPtr"}},
      {kInitParameter,
       {"mEnableDump", "mEnableLog", "mDumpPath", "mInputJPGPath", "mOutBinPath", "mRawWidth", "mRawHeight",
        "mModeSelect", "mInputCount", "mRawImgPtr", "mRawBlurPtr", "mRawFormat"}},
      {kOutResult, {"mOptasnapSelectIndex", "mOptasnapSelectNum", "mOptasnapIndex"}},
  };
  for (const ClassDecl& d : decls) {
    FakeObject* c = Make();
    c->className = d.name;
    c->fieldNames = d.fields;
    classes_.push_back(c);
  }
}

using InitFn = jint (*)(JNIEnv*, jobject, jobject);
using RequestFn = jint (*)(JNIEnv*, jobject, jlong);

jint FakeJvm::Init(jobject thiz, jobject param) {
  // at() throws if native_Init was never registered.
  return reinterpret_cast<InitFn>(natives.at("native_Init"))(&env_, thiz, param);
}

jint FakeJvm::Process(jobject thiz) {
  // mGlobalPtr is read first and the lock released before the native runs, which matters because
  // the native takes that lock through the field functions. A field never set passes 0.
  return reinterpret_cast<RequestFn>(natives.at("native_Process"))(&env_, thiz, GetInt(thiz, "mGlobalPtr"));
}

jint FakeJvm::Uninit(jobject thiz) {
  return reinterpret_cast<RequestFn>(natives.at("native_Uninit"))(&env_, thiz, GetInt(thiz, "mGlobalPtr"));
}

jobject FakeJvm::NewOptasnap() {
  FakeObject* o = Make();
  o->cls = ClassNamed(kOptasnap);
  return Ref(o);
}

jobject FakeJvm::NewInitParameter() {
  FakeObject* o = Make();
  o->cls = ClassNamed(kInitParameter);
  return Ref(o);
}

jstring FakeJvm::NewString(const std::u16string& text) {
  FakeObject* o = Make();
  o->text = text;
  return reinterpret_cast<jstring>(o);
}

jobjectArray FakeJvm::NewStringArray(const std::vector<std::u16string>& texts) {
  FakeObject* o = Make();
  // NewString locks inside Make, so the lock must not be held around this loop.
  for (const std::u16string& t : texts) o->elements.push_back(Obj(NewString(t)));
  return reinterpret_cast<jobjectArray>(o);
}

void FakeJvm::SetInt(jobject obj, const std::string& field, int64_t v) {
  std::lock_guard<std::mutex> g(lock);
  Obj(obj)->prims[field] = v;
}

int64_t FakeJvm::GetInt(jobject obj, const std::string& field) {
  std::lock_guard<std::mutex> g(lock);
  return Obj(obj)->prims[field];
}

void FakeJvm::SetRef(jobject obj, const std::string& field, jobject v) {
  std::lock_guard<std::mutex> g(lock);
  Obj(obj)->refs[field] = Obj(v);
}

FakeObject* FakeJvm::Make() {
  std::lock_guard<std::mutex> g(lock);
  // Held by unique_ptr so that growth of the vector doesn't move an object, whose address is the
  // reference handed out.
  objects_.push_back(std::make_unique<FakeObject>());
  return objects_.back().get();
}

FakeObject* FakeJvm::ClassNamed(const char* name) {
  // Needs no lock, as classes_ is filled only in the constructor.
  for (FakeObject* c : classes_)
    if (c->className == name) return c;
  return nullptr;
}

}  // namespace opta_test
