// The JNI bridge: registration of the three natives on JNI_Optasnap, the
// InitParameter reader, the native instance record and the result
// callback that hands the selection to handleMsg.
//
// Every JNI call that can raise an exception is followed by a check; a
// failed lookup clears its exception and ends in a result code, so no
// exception is left pending by the bridge itself.
#include "app_log.h"
#include "init_parameter.h"
#include "instance_registry.h"
#include "java_string.h"
#include "logic_wrapper.h"
#include "platform/mmem.h"

#include <jni.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace opta_app {

namespace {

constexpr jint kJniVersion14 = 0x10004;
constexpr const char* kClassOptasnap = "com/kelvora/optasnap/postprocess/brenwick/jni/JNI_Optasnap";
constexpr const char* kClassInitParameter = "com/kelvora/optasnap/postprocess/brenwick/jni/InitParameter";
constexpr const char* kClassOutResult = "com/kelvora/optasnap/postprocess/brenwick/jni/OutResult";
constexpr const char* kHandleMsgSignature = "(IIILjava/lang/Object;)V";

// Clears a pending exception; true when there was one.
bool ClearedException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

jfieldID FieldId(JNIEnv* env, jclass cls, const char* name, const char* sig) {
  jfieldID id = env->GetFieldID(cls, name, sig);
  if (ClearedException(env)) return nullptr;
  return id;
}

void DeleteLocal(JNIEnv* env, jobject ref) {
  if (ref != nullptr) env->DeleteLocalRef(ref);
}

// The native_Init signature, formatted once per process; it outlives every
// method table built from it.
const char* InitSignature() {
  static char signature[256];
  static std::once_flag once;
  std::call_once(once, [] { std::snprintf(signature, sizeof signature, "(L%s;)I", kClassInitParameter); });
  return signature;
}

void UnInitParams(tag_INIT_PARAMETER* rec) {
  if (rec == nullptr) {
    OPTA_LOGD("InitParamsUninit MNull == pInit_Params!");
    return;
  }
  for (int64_t i = 0; i < rec->m_lPhotoCount; ++i) {
    if (rec->m_ppInputPath != nullptr) MMemFree(nullptr, rec->m_ppInputPath[i]);
    if (rec->m_ppBinOutPath != nullptr) MMemFree(nullptr, rec->m_ppBinOutPath[i]);
  }
  MMemFree(nullptr, rec->m_ppInputPath);
  MMemFree(nullptr, rec->m_ppBinOutPath);
  MMemSet(rec, 0, sizeof *rec);
}

void ResetGlobal() {
  g_EnableLog = 0;
  g_writeLogFile = 0;
  g_EnableDump = 0;
  ClearLogPath();
}

// Fills paths[0 .. n-1] (fresh zeroed kPathSize buffers) from the Java
// array as UTF-8; null elements stay empty. A path that does not fit its
// buffer is refused with MERR_BUFFER_TOO_SMALL (cutting it would name
// another file), one with an unpaired surrogate with MERR_INVALID_PARAM.
MERR_CODE ReadPathArray(JNIEnv* env, jobjectArray array, char** paths, int64_t n, const char* logFormat) {
  const jsize length = env->GetArrayLength(array);
  for (int64_t i = 0; i < n; ++i) {
    paths[i] = static_cast<char*>(MMemAlloc(nullptr, kPathSize));
    if (paths[i] == nullptr) return MERR_NO_MEMORY;
    MMemSet(paths[i], 0, kPathSize);
    if (i < length) {
      jstring element = static_cast<jstring>(env->GetObjectArrayElement(array, static_cast<jsize>(i)));
      if (ClearedException(env)) return MERR_NO_MEMORY;
      const MERR_CODE r = JavaStringToUtf8(env, element, paths[i], kPathSize);
      DeleteLocal(env, element);
      if (r == MERR_BUFFER_TOO_SMALL)
        OPTA_LOGE("GetInitInputConfig path[%d] is longer than %d bytes", static_cast<int>(i), kPathSize - 1);
      else if (r == MERR_INVALID_PARAM)
        OPTA_LOGE("GetInitInputConfig path[%d] is not valid UTF-16", static_cast<int>(i));
      if (r != MERR_NONE) return r;
    }
    OPTA_LOGD(logFormat, static_cast<int>(i), paths[i]);
  }
  return MERR_NONE;
}

// Reads the InitParameter object into rec. 0; 2 for a null argument, a
// field the class lacks, or (input mode 1) an input path array that does
// not hold exactly the photo count, a side-file array shorter than it or a
// path with an unpaired surrogate; 9 for a path longer than its buffer; 4
// when memory runs out. On failure rec is released and zeroed.
MERR_CODE GetInitInputConfig(JNIEnv* env, jobject obj, tag_INIT_PARAMETER* rec) {
  if (env == nullptr || obj == nullptr || rec == nullptr) return MERR_INVALID_PARAM;
  OPTA_LOGD("GetInitInputConfig in");
  jclass cls = env->GetObjectClass(obj);
  const jfieldID fDump = FieldId(env, cls, "mEnableDump", "Z");
  const jfieldID fLog = FieldId(env, cls, "mEnableLog", "Z");
  const jfieldID fDumpPath = FieldId(env, cls, "mDumpPath", "Ljava/lang/String;");
  const jfieldID fInput = FieldId(env, cls, "mInputJPGPath", "[Ljava/lang/String;");
  const jfieldID fBin = FieldId(env, cls, "mOutBinPath", "[Ljava/lang/String;");
  const jfieldID fWidth = FieldId(env, cls, "mRawWidth", "I");
  const jfieldID fHeight = FieldId(env, cls, "mRawHeight", "I");
  const jfieldID fMode = FieldId(env, cls, "mModeSelect", "I");
  const jfieldID fCount = FieldId(env, cls, "mInputCount", "I");
  const jfieldID fImg = FieldId(env, cls, "mRawImgPtr", "J");
  const jfieldID fBlur = FieldId(env, cls, "mRawBlurPtr", "J");
  const jfieldID fFormat = FieldId(env, cls, "mRawFormat", "I");
  if (!fDump || !fLog || !fDumpPath || !fInput || !fBin || !fWidth || !fHeight || !fMode || !fCount || !fImg ||
      !fBlur || !fFormat) {
    OPTA_LOGE("GetInitInputConfig field lookup failed");
    DeleteLocal(env, cls);
    return MERR_INVALID_PARAM;
  }

  const bool dump = env->GetBooleanField(obj, fDump) != JNI_FALSE;
  const bool log = env->GetBooleanField(obj, fLog) != JNI_FALSE;
  rec->mRawWidth = env->GetIntField(obj, fWidth);
  rec->mRawHeight = env->GetIntField(obj, fHeight);
  rec->mModeSelect = env->GetIntField(obj, fMode);
  rec->m_lPhotoCount = env->GetIntField(obj, fCount);
  rec->mRawImgPtr = env->GetLongField(obj, fImg);
  rec->mRawBlurPtr = env->GetLongField(obj, fBlur);
  (void)env->GetIntField(obj, fFormat);  // read, not kept
  rec->m_bDump = dump ? 1 : 0;
  rec->m_bLog = log ? 1 : 0;
  OPTA_LOGD("GetInitInputConfig pInitPara->mRawWidth = %d, pInitPara->mRawHeight = %d, pInitPara->mModeSelect = %d",
            rec->mRawWidth, rec->mRawHeight, rec->mModeSelect);
  OPTA_LOGD("GetInitInputConfig pInitPara->m_lPhotoCount = %d, pInitPara->mRawImgPtr = %p, pInitPara->mRawBlurPtr = %p",
            static_cast<int>(rec->m_lPhotoCount), reinterpret_cast<void*>(static_cast<intptr_t>(rec->mRawImgPtr)),
            reinterpret_cast<void*>(static_cast<intptr_t>(rec->mRawBlurPtr)));
  g_EnableLog = log ? 1 : 0;
  g_EnableDump = dump ? 1 : 0;
  OPTA_LOGD("GetInitInputConfig pInitPara->m_bDump = %d, pInitPara->m_bLog = %d", static_cast<int>(rec->m_bDump),
            static_cast<int>(rec->m_bLog));

  MERR_CODE result = MERR_NONE;
  if (dump) {
    jstring path = static_cast<jstring>(env->GetObjectField(obj, fDumpPath));
    if (path != nullptr) {
      char text[kPathSize] = {};
      // A dump path is a prefix: a longer one keeps its first whole
      // characters that fit.
      jboolean isCopy = JNI_FALSE;
      const MERR_CODE r = JavaStringToUtf8(env, path, text, kPathSize, &isCopy);
      if (r == MERR_NONE || r == MERR_BUFFER_TOO_SMALL) {
        if (isCopy == JNI_TRUE)
          OPTA_LOGD("GetInitInputConfig dumpPath is memory copy!");
        else
          OPTA_LOGD("GetInitInputConfig dumpPath is not memory copy!");
        SetDumpPath(text);
        std::memcpy(rec->m_szDumpPath, text, kPathSize);
      } else {
        result = r;
      }
      DeleteLocal(env, path);
    }
  }

  if (result == MERR_NONE && rec->mModeSelect == kModeJpegPaths) {
    jobjectArray input = static_cast<jobjectArray>(env->GetObjectField(obj, fInput));
    jobjectArray bins = static_cast<jobjectArray>(env->GetObjectField(obj, fBin));
    const int64_t n = rec->m_lPhotoCount;
    // Both path arrays must cover the count: a photo without its path (or
    // without its side file, when side files are given) cannot be read.
    if (input == nullptr || n < 0 || env->GetArrayLength(input) != n ||
        (bins != nullptr && env->GetArrayLength(bins) < n)) {
      OPTA_LOGE("GetInitInputConfig input photo count error!");
      result = MERR_INVALID_PARAM;
    } else {
      const uint64_t bytes = static_cast<uint64_t>(n > 0 ? n : 1) * sizeof(char*);
      rec->m_ppInputPath = static_cast<char**>(MMemAlloc(nullptr, bytes));
      if (rec->m_ppInputPath == nullptr) {
        OPTA_LOGE("GetInitInputConfig m_ppInputPath MERR_NO_MEMORY");
        result = MERR_NO_MEMORY;
      } else {
        MMemSet(rec->m_ppInputPath, 0, bytes);
        rec->m_ppBinOutPath = static_cast<char**>(MMemAlloc(nullptr, bytes));
        if (rec->m_ppBinOutPath == nullptr) {
          OPTA_LOGE("GetInitInputConfig m_ppBinOutPath MERR_NO_MEMORY");
          result = MERR_NO_MEMORY;
        } else {
          MMemSet(rec->m_ppBinOutPath, 0, bytes);
        }
      }
      if (result == MERR_NONE)
        result = ReadPathArray(env, input, rec->m_ppInputPath, n, "GetInitInputConfig pInitPara->m_ppInputPath[%d] = %s ");
      if (result == MERR_NONE) {
        rec->m_bReadBlurFromJPG = 1;
        if (bins != nullptr) {
          result = ReadPathArray(env, bins, rec->m_ppBinOutPath, n, "GetInitInputConfig pInitPara->m_ppBinOutPath[%d] = %s ");
          rec->m_bReadBlurFromJPG = 0;
          OPTA_LOGD("GetInitInputConfig pInitPara->m_bReadBlurFromJPG = %d ", 0);
        } else {
          // Side-file paths stay empty.
          for (int64_t i = 0; i < n && result == MERR_NONE; ++i) {
            rec->m_ppBinOutPath[i] = static_cast<char*>(MMemAlloc(nullptr, kPathSize));
            if (rec->m_ppBinOutPath[i] == nullptr)
              result = MERR_NO_MEMORY;
            else
              MMemSet(rec->m_ppBinOutPath[i], 0, kPathSize);
          }
        }
      }
    }
    DeleteLocal(env, input);
    DeleteLocal(env, bins);
  }
  if (result != MERR_NONE) UnInitParams(rec);
  DeleteLocal(env, cls);
  return result;
}

void SetGlobalRefPtr(JNIEnv* env, jobject obj, tag_GLOBAL_REFERENCE* record) {
  jclass cls = env->GetObjectClass(obj);
  const jfieldID f = FieldId(env, cls, "mGlobalPtr", "J");
  if (f != nullptr) env->SetLongField(obj, f, static_cast<jlong>(reinterpret_cast<intptr_t>(record)));
  DeleteLocal(env, cls);
}

jlong HeldAddress(JNIEnv* env, jobject thiz) {
  if (thiz == nullptr) return 0;
  jclass cls = env->GetObjectClass(thiz);
  const jfieldID f = FieldId(env, cls, "mGlobalPtr", "J");
  const jlong held = f != nullptr ? env->GetLongField(thiz, f) : 0;
  DeleteLocal(env, cls);
  return held;
}

// The instance record the Java object holds, when `address` is it; null
// for 0, for an address the object does not hold (a released or foreign
// instance), or when the object has no mGlobalPtr field. The address is
// not followed here; the instance registry decides whether it is live.
tag_GLOBAL_REFERENCE* OwnRecord(JNIEnv* env, jobject thiz, jlong address) {
  if (address == 0 || HeldAddress(env, thiz) != address) return nullptr;
  return reinterpret_cast<tag_GLOBAL_REFERENCE*>(static_cast<intptr_t>(address));
}

void ReleaseRecord(JNIEnv* env, tag_GLOBAL_REFERENCE* record) {
  if (record->p_LogicWrapper != nullptr) {
    record->p_LogicWrapper->Uninit();
    delete record->p_LogicWrapper;
    record->p_LogicWrapper = nullptr;
  }
  if (record->jWeakThiz != nullptr) env->DeleteWeakGlobalRef(record->jWeakThiz);
  record->jWeakThiz = nullptr;
  MMemFree(nullptr, record);
}

void NotifyResult(void* global, long msg, long bestIndex, long selectNum, int* select) {
  OPTA_LOGD("NotifyResult in");
  tag_GLOBAL_REFERENCE* record = static_cast<tag_GLOBAL_REFERENCE*>(global);
  if (record == nullptr) {
    OPTA_LOGE("NotifyResult MERR_INVALID_PARAM");
    return;
  }
  if (record->pJvm == nullptr) {
    OPTA_LOGE("NotifyResult pJvm is null");
    return;
  }
  JNIEnv* env = nullptr;
  bool attached = false;
  if (record->pJvm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion14) != JNI_OK || env == nullptr) {
#ifdef __ANDROID__
    const jint rc = record->pJvm->AttachCurrentThread(&env, nullptr);
#else
    const jint rc = record->pJvm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
#endif
    if (rc != JNI_OK || env == nullptr) {
      // Without an environment the result cannot reach Java.
      OPTA_LOGE("NotifyResult AttachCurrentThread failed");
      return;
    }
    attached = true;
  }
  jclass cls = nullptr;
  jobject out = nullptr;
  jintArray array = nullptr;
  jobject thiz = nullptr;
  if (msg == 1) {
    char className[256] = {};
    std::snprintf(className, sizeof className, "%s", kClassOutResult);
    cls = env->FindClass(className);
    jmethodID ctor = nullptr;
    if (ClearedException(env) || cls == nullptr) {
      OPTA_LOGE("NotifyResult findclass OPTASNAP_OUT_RESULT_CLASS_NAME failed");
    } else if ((ctor = env->GetMethodID(cls, "<init>", "()V")), ClearedException(env) || ctor == nullptr) {
      OPTA_LOGE("NotifyResult findclass OPTASNAP_OUT_RESULT_CLASS_NAME construct failed");
    } else if ((out = env->NewObject(cls, ctor)), ClearedException(env) || out == nullptr) {
      out = nullptr;
      OPTA_LOGE("NotifyResult new outObj failed");
    } else {
      const jsize count = selectNum > 0 ? static_cast<jsize>(selectNum) : 0;
      const jfieldID fSelect = FieldId(env, cls, "mOptasnapSelectIndex", "[I");
      const jfieldID fNum = FieldId(env, cls, "mOptasnapSelectNum", "I");
      const jfieldID fBest = FieldId(env, cls, "mOptasnapIndex", "I");
      if (fSelect != nullptr) {
        array = env->NewIntArray(count);
        if (ClearedException(env)) array = nullptr;
        if (array != nullptr && count > 0 && select != nullptr) {
          env->SetIntArrayRegion(array, 0, count, reinterpret_cast<const jint*>(select));
          ClearedException(env);
        }
        if (array != nullptr) env->SetObjectField(out, fSelect, array);
      }
      if (fNum != nullptr) env->SetIntField(out, fNum, static_cast<jint>(count));
      if (fBest != nullptr) env->SetIntField(out, fBest, static_cast<jint>(bestIndex));
      thiz = env->NewLocalRef(record->jWeakThiz);
      if (thiz != nullptr && record->jHandleMsg != nullptr) {
        env->CallVoidMethod(thiz, record->jHandleMsg, 1, 0, 0, out);
        // An exception thrown by handleMsg stays pending for the Java caller.
        env->ExceptionCheck();
      }
    }
  }
  DeleteLocal(env, thiz);
  DeleteLocal(env, array);
  DeleteLocal(env, out);
  DeleteLocal(env, cls);
  if (attached) record->pJvm->DetachCurrentThread();
  OPTA_LOGD("NotifyResult out");
}

jint native_Init(JNIEnv* env, jobject thiz, jobject initParam) {
  OPTA_LOG_ALWAYS("version = %s", kJniVersion);
  // An object whose instance is still live keeps it: a second instance
  // would leave the first, with its arena, unreachable.
  if (IsLiveInstance(reinterpret_cast<tag_GLOBAL_REFERENCE*>(static_cast<intptr_t>(HeldAddress(env, thiz))))) {
    OPTA_LOGE("native_Init the object already holds an instance: native_Uninit it first");
    return static_cast<jint>(MERR_ALREADY_INIT);
  }
  tag_INIT_PARAMETER local;
  MMemSet(&local, 0, sizeof local);
  jclass cls = env->GetObjectClass(thiz);

  auto* record = static_cast<tag_GLOBAL_REFERENCE*>(MMemAlloc(nullptr, sizeof(tag_GLOBAL_REFERENCE)));
  if (record == nullptr) {
    OPTA_LOGE("native_Init pGlobal MMemAlloc error!");
    DeleteLocal(env, cls);
    return MERR_NO_MEMORY;
  }
  MMemSet(record, 0, sizeof *record);
  jint result = MERR_NONE;
  record->p_LogicWrapper = new (std::nothrow) CLogicWrapper();
  if (record->p_LogicWrapper == nullptr) result = MERR_NO_MEMORY;
  if (result == MERR_NONE && env->GetJavaVM(&record->pJvm) != JNI_OK) result = MERR_FAILED;
  if (result == MERR_NONE) {
    record->jWeakThiz = env->NewWeakGlobalRef(thiz);
    if (ClearedException(env) || record->jWeakThiz == nullptr) result = MERR_NO_MEMORY;
  }
  if (result == MERR_NONE) {
    record->jHandleMsg = env->GetMethodID(cls, "handleMsg", kHandleMsgSignature);
    if (ClearedException(env) || record->jHandleMsg == nullptr) {
      OPTA_LOGE("native_Init can not find handleMsg method.");
      result = MERR_UNSUPPORTED;
    }
  }
  if (result == MERR_NONE) {
    // A parameter object that cannot be read, a burst without photos or
    // frames in memory without their addresses leave nothing to work on.
    result = static_cast<jint>(GetInitInputConfig(env, initParam, &local));
    if (result == MERR_NONE &&
        (local.m_lPhotoCount < 1 ||
         (local.mModeSelect == kModeFramesInMemory && (local.mRawImgPtr == 0 || local.mRawBlurPtr == 0)))) {
      OPTA_LOGE("native_Init InitParameter MERR_INVALID_PARAM");
      result = MERR_INVALID_PARAM;
    }
  }
  if (result == MERR_NONE) {
    const long r = record->p_LogicWrapper->Init(&local);
    if (r != 0) {
      OPTA_LOGE("native_Create pGlobal->p_LogicWrapper->Init res = %d", static_cast<int>(r));
      result = static_cast<jint>(r);
    }
  }
  if (result == MERR_NONE) {
    record->p_LogicWrapper->setGlobalParamter(record);
    record->p_LogicWrapper->setCallbackInterface(NotifyResult);
    RegisterInstance(record);
    SetGlobalRefPtr(env, thiz, record);
  } else {
    ReleaseRecord(env, record);
  }
  DeleteLocal(env, cls);
  UnInitParams(&local);
  return result;
}

jint native_Process(JNIEnv* env, jobject thiz, jlong address) {
  tag_GLOBAL_REFERENCE* record = OwnRecord(env, thiz, address);
  if (record == nullptr) {
    OPTA_LOGE("native_Process MERR_INVALID_PARAM");
    return MERR_INVALID_PARAM;
  }
  OPTA_LOGD("native_Process globalAddress = %lld", static_cast<long long>(address));
  OPTA_LOGD("native_Process pGlobal = %p", static_cast<void*>(record));
  const RequestEntry entry = BeginRequest(record);
  if (entry == RequestEntry::kUnknown) {
    OPTA_LOGE("native_Process MERR_INVALID_PARAM");
    return MERR_INVALID_PARAM;
  }
  if (entry == RequestEntry::kBusy) {
    OPTA_LOGE("native_Process a request already runs on this instance");
    return MERR_BAD_STATE;
  }
  const long r = record->p_LogicWrapper != nullptr ? record->p_LogicWrapper->Process() : 0;
  // native_Uninit from inside handleMsg left the release to the request.
  if (EndRequest(record)) ReleaseRecord(env, record);
  if (r == 0) return MERR_NONE;
  OPTA_LOGE("native_Process p_LogicWrapper->Process error, res = %d", static_cast<int>(r));
  return static_cast<jint>(r);
}

jint native_Uninit(JNIEnv* env, jobject thiz, jlong address) {
  tag_GLOBAL_REFERENCE* record = OwnRecord(env, thiz, address);
  if (record == nullptr) {
    OPTA_LOGE("native_Uninit MERR_INVALID_PARAM");
    return MERR_INVALID_PARAM;
  }
  OPTA_LOGD("native_Uninit globalAddress = %lld", static_cast<long long>(address));
  OPTA_LOGD("native_Uninit pGlobal = %p", static_cast<void*>(record));
  const Withdrawal withdrawal = WithdrawInstance(record);
  if (withdrawal == Withdrawal::kUnknown) {
    OPTA_LOGE("native_Uninit MERR_INVALID_PARAM");
    return MERR_INVALID_PARAM;
  }
  if (withdrawal == Withdrawal::kReleaseNow) ReleaseRecord(env, record);
  // The Java side keeps no address of a released instance.
  SetGlobalRefPtr(env, thiz, nullptr);
  ResetGlobal();
  return MERR_NONE;
}

int Register_Optasnap_Functions(JNIEnv* env) {
  jclass cls = env->FindClass(kClassOptasnap);
  if (ClearedException(env) || cls == nullptr) return -1;
  const char* signature = InitSignature();
  OPTA_LOGD("Register_Optasnap_Functions native_Init signature = %s", signature);
  const JNINativeMethod methods[] = {
      {const_cast<char*>("native_Init"), const_cast<char*>(signature), reinterpret_cast<void*>(&native_Init)},
      {const_cast<char*>("native_Process"), const_cast<char*>("(J)I"), reinterpret_cast<void*>(&native_Process)},
      {const_cast<char*>("native_Uninit"), const_cast<char*>("(J)I"), reinterpret_cast<void*>(&native_Uninit)},
  };
  const jint rc = env->RegisterNatives(cls, methods, 3);
  const bool failed = ClearedException(env) || rc < 0;
  DeleteLocal(env, cls);
  return failed ? -1 : 0;
}

}  // namespace

}  // namespace opta_app

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = nullptr;
  if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), opta_app::kJniVersion14) != JNI_OK || env == nullptr)
    return -1;
  return opta_app::Register_Optasnap_Functions(env) == 0 ? opta_app::kJniVersion14 : -1;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = nullptr;
  if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), opta_app::kJniVersion14) != JNI_OK || env == nullptr)
    return;
  jclass cls = env->FindClass(opta_app::kClassOptasnap);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return;
  }
  if (cls == nullptr) return;
  env->UnregisterNatives(cls);
  env->DeleteLocalRef(cls);
}
