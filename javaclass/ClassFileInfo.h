// What the decompiler needs of a class file, as plain data: the constant pool's entries, the
// class's flags and names, its fields and methods with their code, exception tables and local
// variable tables, and the class attributes that shape its source (inner classes, bootstrap
// methods, generic signatures). The class-file reader fills it as it reads, after its own
// bounds checks; nothing here reads bytes.
#pragma once

#include "platform/runtime/Collections.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace olv::codemodel {
class MethodC;
class VariableC;
} // namespace olv::codemodel

namespace olv::javaclass {

// Access flags of classes, fields and methods (The Java Virtual Machine Specification, 4.1,
// 4.5, 4.6 and 4.7.6).
enum AccessFlags : unsigned {
    kAccPublic = 0x0001,
    kAccPrivate = 0x0002,
    kAccProtected = 0x0004,
    kAccStatic = 0x0008,
    kAccFinal = 0x0010,
    kAccSuper = 0x0020,
    kAccSynchronized = 0x0020,
    kAccVolatile = 0x0040,
    kAccBridge = 0x0040,
    kAccTransient = 0x0080,
    kAccVarargs = 0x0080,
    kAccNative = 0x0100,
    kAccInterface = 0x0200,
    kAccAbstract = 0x0400,
    kAccStrict = 0x0800,
    kAccSynthetic = 0x1000,
    kAccAnnotation = 0x2000,
    kAccEnum = 0x4000,
    kAccMandated = 0x8000,
};

struct PoolEntry {
    std::uint8_t tag = 0;
    // The entry's u2 indexes (class name, name and type, ...); a method handle's kind in `kind`.
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint8_t kind = 0;
    std::string text;         // Utf8
    std::int64_t integer = 0; // Integer, Long
    double real = 0;          // Float, Double
};

// A field, method or interface-method reference as the pool names it.
struct MemberRef {
    std::string owner; // internal name, "java/lang/String"
    std::string name;
    std::string descriptor;
    bool isInterface = false;
};

struct ExceptionEntry {
    int start = 0;
    int end = 0;
    int handler = 0;
    std::string catchType; // internal name; empty catches everything
};

struct LocalVariableEntry {
    int start = 0;
    int length = 0;
    int slot = 0;
    std::string name;
    std::string descriptor;
    std::string signature; // from LocalVariableTypeTable, when there is one
};

struct CodeInfo {
    int maxLocals = 0;
    // The decoded instructions, in code order.
    Ref<VectorObject> instructions;
    std::vector<ExceptionEntry> exceptions;
    std::vector<LocalVariableEntry> locals;
};

struct MemberInfo {
    unsigned flags = 0;
    std::string name;
    std::string descriptor;
    std::string signature;
    std::vector<std::string> thrown; // internal names
    int constantValue = 0;           // pool index of a field's ConstantValue
    bool synthetic = false;
    std::optional<CodeInfo> code;
    // The model object the reader made for the member.
    Weak<Object> model;
};

struct InnerClassEntry {
    std::string inner;      // internal name
    std::string outer;      // empty for local and anonymous classes
    std::string simpleName; // empty for anonymous classes
    unsigned flags = 0;
};

struct BootstrapMethod {
    int handle = 0; // pool index of a MethodHandle
    std::vector<int> arguments;
};

struct ClassFileInfo {
    int major = 0;
    unsigned flags = 0;
    std::string name; // internal name
    std::string superName;
    std::vector<std::string> interfaces;
    std::string signature;
    std::vector<PoolEntry> pool; // index i at i; 0 and the second slot of longs stay empty
    std::vector<MemberInfo> fields;
    std::vector<MemberInfo> methods;
    std::vector<InnerClassEntry> innerClasses;
    std::vector<BootstrapMethod> bootstrapMethods;
    // EnclosingMethod of a local or anonymous class.
    std::string enclosingClass;
    std::string enclosingMethodName;
    std::string enclosingMethodDescriptor;

    const PoolEntry* entry(int index) const;
    std::uint8_t tag(int index) const;
    // Empty for an index that is no Utf8.
    std::string_view utf8(int index) const;
    // The internal name of a Class entry; empty otherwise.
    std::string_view className(int index) const;
    // A Fieldref, Methodref or InterfaceMethodref; none for any other index.
    std::optional<MemberRef> memberRef(int index) const;
    // The InnerClasses entry for an internal name; none when the class lists none.
    const InnerClassEntry* innerClass(std::string_view internalName) const;
    const MemberInfo* findMethod(std::string_view name, std::string_view descriptor) const;
    const MemberInfo* findField(std::string_view name) const;
};

// The code model's scope of access flags: public, protected, private, or none.
int scopeOfAccess(unsigned flags);

} // namespace olv::javaclass
