// Node and attribute names of class-file trees, shared by the viewer, the reader and the
// decompiler. "Uft8" is spelled so in every tree the program has shown.
#pragma once

namespace olv::javaclass::names {

inline constexpr const char* kNull = "null";
inline constexpr const char* kJavaAsm = "Java asm";
inline constexpr const char* kConstantPool = "ConstantPool";
inline constexpr const char* kUtf8 = "Uft8";
inline constexpr const char* kConstants = "Constants";
inline constexpr const char* kMethods = "Methods";
inline constexpr const char* kFields = "Fields";
inline constexpr const char* kClasses = "Classes";
inline constexpr const char* kExceptions = "Exceptions";
inline constexpr const char* kException = "Exception";
inline constexpr const char* kInit = "<init>";
inline constexpr const char* kAttributes = "Attributes";
inline constexpr const char* kConstantValue = "ConstantValue";
inline constexpr const char* kCode = "Code";
inline constexpr const char* kSynthetic = "Synthetic";
inline constexpr const char* kSourceFile = "SourceFile";
inline constexpr const char* kLineNumberTable = "LineNumberTable";
inline constexpr const char* kLocalVariableTable = "LocalVariableTable";
inline constexpr const char* kDeprecated = "Deprecated";
inline constexpr const char* kParsedJava = "Parsed Java";
inline constexpr const char* kByteCode = "ByteCode";

} // namespace olv::javaclass::names
