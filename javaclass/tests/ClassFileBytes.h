// Builds class files byte by byte for tests: a constant pool, then the class with its
// interfaces, fields, methods and attributes, all big-endian. Only what the tests need; any
// field may be set to a hostile value by patching the built bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace olv::javaclass::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put8(Bytes& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void put16(Bytes& out, unsigned v)
{
    put8(out, v >> 8);
    put8(out, v);
}
inline void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xffff);
}
inline void putBytes(Bytes& out, const Bytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

class ClassFileBytes {
public:
    // Constant-pool entries; each answers its index.
    int raw(Bytes entry, int slots = 1)
    {
        const int index = m_nextSlot;
        putBytes(m_pool, entry);
        m_nextSlot += slots;
        return index;
    }
    int utf8(std::string_view text)
    {
        Bytes e{1};
        put16(e, static_cast<unsigned>(text.size()));
        e.insert(e.end(), text.begin(), text.end());
        return raw(e);
    }
    int integer(std::int32_t v) { return number(3, static_cast<std::uint32_t>(v)); }
    int floating(float v) { return number(4, std::bit_cast<std::uint32_t>(v)); }
    int longConstant(std::int64_t v) { return wide(5, static_cast<std::uint64_t>(v)); }
    int doubleConstant(double v) { return wide(6, std::bit_cast<std::uint64_t>(v)); }
    int classRef(std::string_view name) { return ref(7, utf8(name)); }
    int string(std::string_view text) { return ref(8, utf8(text)); }
    int nameAndType(std::string_view name, std::string_view descriptor)
    {
        const int n = utf8(name);
        return pair(12, n, utf8(descriptor));
    }
    int methodref(int cls, int nameAndType) { return pair(10, cls, nameAndType); }
    int pair(std::uint8_t tag, int a, int b)
    {
        Bytes e{tag};
        put16(e, static_cast<unsigned>(a));
        put16(e, static_cast<unsigned>(b));
        return raw(e);
    }
    int ref(std::uint8_t tag, int index)
    {
        Bytes e{tag};
        put16(e, static_cast<unsigned>(index));
        return raw(e);
    }

    void setClass(unsigned flags, int thisClass, int superClass)
    {
        m_flags = flags;
        m_this = thisClass;
        m_super = superClass;
    }
    void addInterface(int cls) { m_interfaces.push_back(cls); }
    // A field or method: flags, name and descriptor indexes and its attributes, each built
    // by attribute().
    void addField(unsigned flags, int name, int descriptor, std::vector<Bytes> attributes = {})
    {
        m_fields.push_back(member(flags, name, descriptor, attributes));
    }
    void addMethod(unsigned flags, int name, int descriptor, std::vector<Bytes> attributes = {})
    {
        m_methods.push_back(member(flags, name, descriptor, attributes));
    }
    void addAttribute(Bytes attribute) { m_attributes.push_back(std::move(attribute)); }

    static Bytes attribute(int name, const Bytes& info)
    {
        Bytes a;
        put16(a, static_cast<unsigned>(name));
        put32(a, static_cast<std::uint32_t>(info.size()));
        putBytes(a, info);
        return a;
    }
    // A Code attribute's info: stack and locals, the code, no exception table, no attributes.
    static Bytes codeInfo(const Bytes& code)
    {
        Bytes info;
        put16(info, 4);
        put16(info, 4);
        put32(info, static_cast<std::uint32_t>(code.size()));
        putBytes(info, code);
        put16(info, 0);
        put16(info, 0);
        return info;
    }

    // The whole file. The pool count is the next free slot.
    Bytes build() const
    {
        Bytes out;
        put32(out, 0xCAFEBABE);
        put16(out, 0);
        put16(out, 52);
        put16(out, static_cast<unsigned>(m_nextSlot));
        putBytes(out, m_pool);
        put16(out, m_flags);
        put16(out, static_cast<unsigned>(m_this));
        put16(out, static_cast<unsigned>(m_super));
        put16(out, static_cast<unsigned>(m_interfaces.size()));
        for (int i : m_interfaces)
            put16(out, static_cast<unsigned>(i));
        for (const auto* list : {&m_fields, &m_methods}) {
            put16(out, static_cast<unsigned>(list->size()));
            for (const Bytes& m : *list)
                putBytes(out, m);
        }
        put16(out, static_cast<unsigned>(m_attributes.size()));
        for (const Bytes& a : m_attributes)
            putBytes(out, a);
        return out;
    }
    // Where the class header starts in build().
    std::size_t classHeaderOffset() const { return 10 + m_pool.size(); }

private:
    int number(std::uint8_t tag, std::uint32_t v)
    {
        Bytes e{tag};
        put32(e, v);
        return raw(e);
    }
    int wide(std::uint8_t tag, std::uint64_t v)
    {
        Bytes e{tag};
        put32(e, static_cast<std::uint32_t>(v >> 32));
        put32(e, static_cast<std::uint32_t>(v));
        return raw(e, 2);
    }
    static Bytes member(unsigned flags, int name, int descriptor, const std::vector<Bytes>& attributes)
    {
        Bytes m;
        put16(m, flags);
        put16(m, static_cast<unsigned>(name));
        put16(m, static_cast<unsigned>(descriptor));
        put16(m, static_cast<unsigned>(attributes.size()));
        for (const Bytes& a : attributes)
            putBytes(m, a);
        return m;
    }

    Bytes m_pool;
    int m_nextSlot = 1;
    unsigned m_flags = 0x21;
    int m_this = 0;
    int m_super = 0;
    std::vector<int> m_interfaces;
    std::vector<Bytes> m_fields;
    std::vector<Bytes> m_methods;
    std::vector<Bytes> m_attributes;
};

// A small class with a bit of everything the viewer and the decoder read: numbers of both
// widths, the tags of lambdas and string concatenation, an interface, a field with an
// attribute, and a method whose code holds a wide iinc and both switches.
inline Bytes sampleClass()
{
    ClassFileBytes c;
    const int self = c.classRef("demo/Sample");
    const int object = c.classRef("java/lang/Object");
    const int runnable = c.classRef("java/lang/Runnable");
    c.longConstant(1234567890123LL);
    c.doubleConstant(2.5);
    const int minusOne = c.integer(-1);
    c.floating(1.0f);
    c.string("text");
    const int init = c.methodref(object, c.nameAndType("<init>", "()V"));
    const auto hi = static_cast<std::uint8_t>(init >> 8);
    const auto lo = static_cast<std::uint8_t>(init);
    c.raw({15, 6, hi, lo});
    const int call = c.pair(18, 0, c.nameAndType("run", "()Ljava/lang/Runnable;"));
    c.ref(16, c.utf8("()V"));
    const int code = c.utf8("Code");
    c.setClass(0x21, self, object);
    c.addInterface(runnable);
    const auto m1 = static_cast<std::uint8_t>(minusOne);
    c.addField(0x1a, c.utf8("COUNT"), c.utf8("I"),
               {ClassFileBytes::attribute(c.utf8("ConstantValue"), {0, m1})});
    const Bytes body = {
        0x2a,
        0xb7,
        hi,
        lo, // 0 aload_0, 1 invokespecial
        0xc4,
        0x84,
        0x01,
        0x2c,
        0x03,
        0xe8, // 4 wide iinc 300, 1000
        0xba,
        static_cast<std::uint8_t>(call >> 8),
        static_cast<std::uint8_t>(call),
        0,
        0, // 10 invokedynamic
        0x57,
        0x1b, // 15 pop, 16 iload_1
        0xab,
        0,
        0,
        0,
        0,
        0,
        19,
        0,
        0,
        0,
        1,
        0,
        0,
        0,
        5,
        0,
        0,
        0,
        19,   // 17 lookupswitch
        0x1b, // 36 iload_1
        0xaa,
        0,
        0,
        0,
        0,
        0,
        23,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        1,
        0,
        0,
        0,
        23,
        0,
        0,
        0,
        23,   // 37 tableswitch
        0xb1, // 60 return
    };
    c.addMethod(0x01, c.utf8("run"), c.utf8("()V"),
                {ClassFileBytes::attribute(code, ClassFileBytes::codeInfo(body))});
    const int sourceFile = c.utf8("SourceFile");
    const auto source = static_cast<std::uint8_t>(c.utf8("Sample.java"));
    c.addAttribute(ClassFileBytes::attribute(sourceFile, {0, source}));
    return c.build();
}

// A class with what the reader turns into objects: a constant field, a method whose code has
// an exception table of both kinds of handler, line numbers and two locals, the exceptions it
// throws, an attribute of no known name and a code attribute among the class's own.
inline Bytes richClass()
{
    ClassFileBytes c;
    const int self = c.classRef("demo/Sample");
    const int value = c.integer(42);
    const int thrown = c.classRef("java/io/IOException");
    const int code = c.utf8("Code");
    const int lvt = c.utf8("LocalVariableTable");
    const int lines = c.utf8("LineNumberTable");
    const int foo = c.utf8("Foo");
    const int a = c.utf8("a"), b = c.utf8("b"), i = c.utf8("I"), j = c.utf8("J");
    c.setClass(0x21, self, 0);
    c.addField(0x18, c.utf8("K"), i,
               {ClassFileBytes::attribute(c.utf8("ConstantValue"), {0, static_cast<std::uint8_t>(value)})});
    // Code: iconst_0, ireturn; a handler of catch_type 0 and one of IOException; line numbers
    // and two locals.
    Bytes info;
    put16(info, 2);
    put16(info, 3);
    put32(info, 2);
    putBytes(info, {0x03, 0xac});
    put16(info, 2);
    for (int type : {0, thrown}) {
        put16(info, 0);
        put16(info, 1);
        put16(info, 1);
        put16(info, static_cast<unsigned>(type));
    }
    put16(info, 2);
    Bytes lineTable;
    put16(lineTable, 1);
    put32(lineTable, 0x00000007);
    putBytes(info, ClassFileBytes::attribute(lines, lineTable));
    Bytes locals;
    put16(locals, 2);
    for (auto [name, descriptor] : {std::pair{a, i}, std::pair{b, j}}) {
        put16(locals, 0);
        put16(locals, 2);
        put16(locals, static_cast<unsigned>(name));
        put16(locals, static_cast<unsigned>(descriptor));
        put16(locals, 1);
    }
    putBytes(info, ClassFileBytes::attribute(lvt, locals));
    Bytes exceptions;
    put16(exceptions, 1);
    put16(exceptions, static_cast<unsigned>(thrown));
    c.addMethod(
        0x01, c.utf8("m"), c.utf8("()I"),
        {ClassFileBytes::attribute(code, info), ClassFileBytes::attribute(c.utf8("Exceptions"), exceptions)});
    c.addAttribute(ClassFileBytes::attribute(foo, {1, 2, 3}));
    // Code among the class's own attributes: shown, the body of no method.
    c.addAttribute(ClassFileBytes::attribute(code, ClassFileBytes::codeInfo({0xb1})));
    return c.build();
}

} // namespace olv::javaclass::testing
