#include "javaclass/ClassDecompiler.h"

#include "javaclass/BodyCleanup.h"
#include "javaclass/ClassFileRecords.h"
#include "javaclass/JavaTypes.h"
#include "javaclass/MethodDecompiler.h"
#include "javaclass/ModelBuilder.h"
#include "javaclass/SourceNames.h"

#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/SimpleStatements.h"

#include <algorithm>

namespace olv::javaclass {

using namespace jir;

namespace {

// Matches an expression statement that assigns a static field of `owner`. The field's name and the
// value are filled in only when the result is true; a store into another class's static field does
// not match, since it cannot be an initial value of this class.
bool isOwnStaticStore(const StmtP& s, const std::string& owner, std::string& field, ExprP& value)
{
    if (!s || s->kind != StmtKind::Expression || !s->expr || s->expr->kind != ExprKind::Assign)
        return false;
    const ExprP& target = s->expr->args[0];
    if (target->kind != ExprKind::StaticField || target->member.owner != owner)
        return false;
    field = target->member.name;
    value = s->expr->args[1];
    return true;
}

// Null when the index has no entry or the entry is of another kind; the field then simply gets no
// initial value from here.
ExprP constantOf(const ClassFileInfo& info, int index, const std::string& descriptor)
{
    const PoolEntry* e = info.entry(index);
    if (!e)
        return nullptr;
    switch (e->tag) {
    case CONSTANT_Integer:
        // Class files keep boolean, byte, char and short constants as CONSTANT_Integer. The
        // field's descriptor restores the type: the value 1 in a field of type Z becomes a literal
        // of type Z, not the int 1.
        return makeInt(static_cast<std::int32_t>(e->integer), isIntLike(descriptor) ? descriptor : "I");
    case CONSTANT_Long:
        return makeInt(e->integer, "J");
    case CONSTANT_Float:
    case CONSTANT_Double: {
        ExprP f = makeExpr(ExprKind::Literal, e->tag == CONSTANT_Float ? "F" : "D");
        f->real = e->real;
        return f;
    }
    case CONSTANT_String: {
        ExprP s = makeExpr(ExprKind::Literal, "Ljava/lang/String;");
        // A string constant takes two steps: its entry holds only the index of the entry with the
        // text.
        s->text = info.utf8(e->a);
        return s;
    }
    default:
        return nullptr;
    }
}

// Replaces every read of the variables by a copy of what stands for them, in lambdas and
// anonymous classes inside too: they read the variables they capture.
void substitute(Block& body, const std::map<const Variable*, ExprP>& with, int depth = 0)
{
    // The depth limit ends the walk in deeply nested lambdas and classes; reads below it keep
    // their variables.
    if (with.empty() || depth > ClassDecompiler::kMaxNesting)
        return;
    forEachExpr(body, [&](ExprP& e) {
        if (e->kind == ExprKind::Local) {
            const auto found = with.find(e->var);
            // Each read gets its own copy, so that a later rewrite of one place does not change
            // the others.
            if (found != with.end())
                e = cloneExpr(found->second);
        } else if (e->kind == ExprKind::Lambda && e->lambda) {
            // A lambda made from a method is changed in that method's body, because finishLambdas
            // later copies the body from there over the lambda's own.
            substitute(e->lambda->source ? e->lambda->source->body : e->lambda->body, with, depth + 1);
        } else if (e->kind == ExprKind::Anonymous && e->cls) {
            for (const std::shared_ptr<MethodDecl>& m : e->cls->methods)
                substitute(m->body, with, depth + 1);
            for (FieldDecl& f : e->cls->fields)
                if (f.init) {
                    // The walk takes a block, and a root expression can be replaced only through
                    // the statement that holds it. The value is therefore wrapped in a statement
                    // and read back afterwards; without the last step an initial value that is
                    // just a variable would stay as it was.
                    Block holder{makeStmt(StmtKind::Expression, f.init)};
                    substitute(holder, with, depth + 1);
                    f.init = holder[0]->expr;
                }
        }
    });
}

// Replaces reads of the class's own fields (through `this`, or Owner.this in the classes made
// inside it) by what stands for them.
void substituteFields(Block& body, const std::string& owner, const std::map<std::string, ExprP>& with,
                      int depth = 0)
{
    if (with.empty() || depth > ClassDecompiler::kMaxNesting)
        return;
    forEachExpr(body, [&](ExprP& e) {
        // Inside an anonymous class `this` is another object, so the kind of the receiver is not
        // enough. The owner named in the field reference has to be the class whose fields are
        // replaced.
        if (e->kind == ExprKind::Field && e->member.owner == owner &&
            (e->args[0]->kind == ExprKind::This ||
             (e->args[0]->kind == ExprKind::OuterThis && e->args[0]->text == owner))) {
            const auto found = with.find(e->member.name);
            if (found != with.end())
                e = cloneExpr(found->second);
        } else if (e->kind == ExprKind::Anonymous && e->cls) {
            for (const std::shared_ptr<MethodDecl>& m : e->cls->methods)
                substituteFields(m->body, owner, with, depth + 1);
        } else if (e->kind == ExprKind::Lambda && e->lambda) {
            substituteFields(e->lambda->source ? e->lambda->source->body : e->lambda->body, owner, with,
                             depth + 1);
        }
    });
}

} // namespace

ClassDecompiler::ClassDecompiler(std::shared_ptr<const ClassFileInfo> info, ClassLoader loader)
    : m_info(std::move(info)), m_loader(std::move(loader))
{
    // The class registers itself, so that a nested class naming it gets this record and the loader
    // is not asked for it.
    if (m_info)
        m_loaded[m_info->name] = m_info;
}

// Returns a class file by its internal name, or null if it cannot be had. Failures are stored as
// null too, so the loader is asked at most once for a name and callers see the same answer each
// time.
std::shared_ptr<const ClassFileInfo> ClassDecompiler::load(const std::string& name)
{
    const auto found = m_loaded.find(name);
    if (found != m_loaded.end())
        return found->second;
    std::shared_ptr<const ClassFileInfo> info;
    try {
        info = m_loader ? m_loader(name) : nullptr;
    } catch (const Throwable&) {
        info = nullptr; // a damaged nested class is left out, not the class
    }
    if (info && info->name != name)
        info = nullptr; // a file that holds another class than its name says
    m_loaded[name] = info;
    return info;
}

// Null for a class that has not been declared, such as one from a library. Callers take that as a
// lack of knowledge and leave the expression unchanged.
ClassDecl* ClassDecompiler::findDecl(const std::string& name)
{
    const auto found = m_decls.find(name);
    return found == m_decls.end() ? nullptr : found->second;
}

// Runs the steps in their fixed order. The whole tree of member classes is declared before
// anything is rewritten, because rewriting a method may need accessors and lambda bodies that live
// in other classes of the tree.
std::shared_ptr<ClassDecl> ClassDecompiler::decompile()
{
    if (!m_info)
        return nullptr;
    const InnerClassEntry* self = m_info->innerClass(m_info->name);
    m_decl = declare(m_info, self ? self->flags : m_info->flags, 0, nullptr);
    rewrite(*m_decl, 0);
    finish(*m_decl);
    countProblems(*m_decl);
    return m_decl;
}

// Makes the declaration of one class and reads its members, which declares its member classes in
// turn. Local and anonymous classes are not found this way; nestedCreation declares them where
// they are made.
std::shared_ptr<ClassDecl> ClassDecompiler::declare(std::shared_ptr<const ClassFileInfo> info, unsigned flags,
                                                    int depth, ClassDecl* outer)
{
    auto decl = std::make_shared<ClassDecl>();
    decl->info = info;
    decl->flags = flags;
    decl->outer = outer;
    const InnerClassEntry* self = info->innerClass(info->name);
    if (self && !self->simpleName.empty()) {
        decl->simpleName = self->simpleName;
    } else {
        // Without an InnerClasses entry the name is cut after the last slash: a/b/Main gives Main,
        // and a name without a slash is used whole.
        const std::size_t slash = info->name.rfind('/');
        decl->simpleName = slash == std::string::npos ? info->name : info->name.substr(slash + 1);
    }
    // An entry without an outer class belongs to a class that is no member: with no simple name it
    // is anonymous, with one it is local. A class without an entry is neither.
    decl->isAnonymous = self && self->outer.empty() && self->simpleName.empty();
    decl->isLocal = self && self->outer.empty() && !self->simpleName.empty();
    // Entered before the members are read, so that a nested class whose table lists this class
    // does not declare it again. m_decls holds a bare pointer and does not keep the declaration
    // alive.
    m_declared.insert(info->name);
    m_decls[info->name] = decl.get();
    readMembers(*decl, depth);
    return decl;
}

// Hidden members stay in the lists, because later steps still need them: accessors are inlined
// from their bodies, lambdas take theirs from synthetic methods, and <clinit> gives the initial
// values of static fields.
void ClassDecompiler::readMembers(ClassDecl& decl, int depth)
{
    const ClassFileInfo& info = *decl.info;
    const bool isEnum = (decl.flags & kAccEnum) != 0;
    for (const MemberInfo& f : info.fields) {
        FieldDecl field;
        // Points into the class file record, which stays alive through decl.info.
        field.info = &f;
        // javac's flag for assert statements stays a field: the asserts read it.
        field.hidden = (f.synthetic && f.name != "$assertionsDisabled") || (isEnum && (f.flags & kAccEnum));
        // The ConstantValue attribute has a meaning for static fields only. An instance field gets
        // its value from the stores in the constructors instead.
        if ((f.flags & kAccStatic) && f.constantValue)
            field.init = constantOf(info, f.constantValue, f.descriptor);
        decl.fields.push_back(std::move(field));
    }
    for (const MemberInfo& m : info.methods) {
        std::shared_ptr<MethodDecl> method = MethodDecompiler(info, m).decompile();
        method->hidden = m.synthetic || (m.flags & kAccBridge) || m.name == "<clinit>";
        decl.methods.push_back(method);
    }
    for (const InnerClassEntry& e : info.innerClasses) {
        // The table lists classes that are merely mentioned as well, so only named members of this
        // very class go on. The depth limit bounds the recursion through declare.
        if (e.outer != info.name || e.simpleName.empty() || e.inner == info.name ||
            m_declared.count(e.inner) || depth >= kMaxNesting)
            continue;
        if (std::shared_ptr<const ClassFileInfo> nested = load(e.inner)) {
            std::shared_ptr<ClassDecl> member = declare(nested, e.flags, depth + 1, &decl);
            // Static classes, interfaces and enums have no outer instance, so the first parameter
            // of their constructors is a real one and must not be taken away.
            if (!(e.flags & (kAccStatic | kAccInterface | kAccEnum)))
                captureOuter(*member);
            decl.nested.push_back(member);
        }
    }
}

// An inner class's constructors take the outer instance first and keep it in this$0: the
// source names it Outer.this and writes neither.
void ClassDecompiler::captureOuter(ClassDecl& inner)
{
    const ClassFileInfo& info = *inner.info;
    // Stays empty when the class keeps no outer instance. No store then matches below, and only
    // the constructor parameter is replaced.
    std::string outerField;
    for (const MemberInfo& f : info.fields)
        if (f.synthetic && f.name.rfind("this$", 0) == 0)
            outerField = f.name;
    const InnerClassEntry* self = info.innerClass(info.name);
    if (!self || self->outer.empty())
        return;
    for (const std::shared_ptr<MethodDecl>& m : inner.methods) {
        if (m->info->name != "<init>" || m->params.empty())
            continue;
        // Leaves the first parameter out of the declaration, while params still holds it, so
        // positions in the list keep matching the descriptor.
        m->skipParams = 1;
        const Variable* outerParam = m->params[0];
        Block& body = m->body;
        // The store must go before the parameter is replaced: its right side is recognised as a
        // read of that parameter, and after the substitution it would read Outer.this and no
        // longer match.
        body.erase(std::remove_if(body.begin(), body.end(),
                                  [&](const StmtP& s) {
                                      return s->kind == StmtKind::Expression &&
                                             s->expr->kind == ExprKind::Assign &&
                                             s->expr->args[0]->kind == ExprKind::Field &&
                                             s->expr->args[0]->member.name == outerField &&
                                             s->expr->args[1]->kind == ExprKind::Local &&
                                             s->expr->args[1]->var == outerParam;
                                  }),
                   body.end());
        ExprP outerThis = makeExpr(ExprKind::OuterThis, objectType(self->outer));
        outerThis->text = self->outer;
        substitute(body, {{outerParam, outerThis}});
    }
    // The other methods see the outer instance through the field alone, so after the constructors
    // the field reads are replaced in all methods of the class.
    if (!outerField.empty()) {
        ExprP outerThis = makeExpr(ExprKind::OuterThis, objectType(self->outer));
        outerThis->text = self->outer;
        for (const std::shared_ptr<MethodDecl>& m : inner.methods)
            substituteFields(m->body, info.name, {{outerField, outerThis}});
    }
}

// Turns the static initialiser of an enum back into its list of constants and hides what javac
// adds. The methods must be rewritten first: only then is a constant with a body an Anonymous
// expression that carries its class.
void ClassDecompiler::makeEnum(ClassDecl& decl)
{
    const ClassFileInfo& info = *decl.info;
    std::shared_ptr<MethodDecl> clinit;
    for (const std::shared_ptr<MethodDecl>& m : decl.methods) {
        const MemberInfo& mi = *m->info;
        // Compared with the full descriptor, so that an overload written in the source, such as
        // values(int), stays visible. For a/Color it is ()[La/Color;.
        const std::string valuesDescriptor = "()[" + objectType(info.name);
        if ((mi.name == "values" && mi.descriptor == valuesDescriptor) ||
            (mi.name == "valueOf" && mi.descriptor == "(Ljava/lang/String;)" + objectType(info.name)) ||
            mi.name == "$values")
            m->hidden = true;
        if (mi.name == "<clinit>")
            clinit = m;
        // The name and ordinal every enum constructor takes first, and passes on.
        if (mi.name == "<init>") {
            m->skipParams = 2;
            // The call to the superclass constructor passes on the name and ordinal, which Java
            // does not let an enum's source write, so it goes when it is the first statement.
            if (!m->body.empty() && m->body[0]->kind == StmtKind::Expression && m->body[0]->expr &&
                m->body[0]->expr->kind == ExprKind::Invoke &&
                m->body[0]->expr->invoke == InvokeKind::SuperConstructor)
                m->body.erase(m->body.begin());
        }
    }
    if (!clinit)
        return;
    Block& body = clinit->body;
    // The index moves on only past statements that stay. After an erase the next statement lies at
    // the same index, and stepping over it would lose a constant.
    for (std::size_t i = 0; i < body.size();) {
        std::string field;
        ExprP value;
        if (!isOwnStaticStore(body[i], info.name, field, value)) {
            ++i;
            continue;
        }
        const MemberInfo* f = info.findField(field);
        if (f && (f->flags & kAccEnum) &&
            (value->kind == ExprKind::New || value->kind == ExprKind::Anonymous) && value->args.size() >= 2) {
            EnumConstant c;
            c.name = field;
            // The first two arguments are the name and the ordinal: new Color("RED", 0, 255)
            // leaves 255, which is written RED(255). The size test above keeps begin() + 2 within
            // the list.
            c.args.assign(value->args.begin() + 2, value->args.end());
            if (value->kind == ExprKind::Anonymous)
                c.body = value->cls;
            decl.enumConstants.push_back(std::move(c));
            body.erase(body.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The array behind values() comes back with the enum itself, and its field is synthetic,
        // so its store has no place in the source.
        if (f && f->synthetic && field == "$VALUES") {
            body.erase(body.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

// Leading stores of the static initialiser into the class's own fields, in the order the fields
// are declared, are those fields' initial values.
void ClassDecompiler::moveStaticInitialisers(ClassDecl& decl)
{
    // Expects makeEnum to have run for an enum: the stores of the constants come first in the
    // initialiser, and as their fields are hidden the loop below would stop at once.
    const ClassFileInfo& info = *decl.info;
    std::shared_ptr<MethodDecl> clinit;
    for (const std::shared_ptr<MethodDecl>& m : decl.methods)
        if (m->info->name == "<clinit>")
            clinit = m;
    if (!clinit)
        return;
    Block& body = clinit->body;
    int lastField = -1;
    // Ends at the first statement that is no such store. What follows may depend on that
    // statement, so moving a later store in front of it could change what it reads.
    while (!body.empty()) {
        std::string name;
        ExprP value;
        if (!isOwnStaticStore(body.front(), info.name, name, value))
            break;
        int index = -1;
        for (std::size_t f = 0; f < decl.fields.size(); ++f)
            if (decl.fields[f].info->name == name)
                index = static_cast<int>(f);
        // Java runs initial values in the order of the fields. With fields a, b, c and stores to
        // a, c, b, the first two move (0, then 2) and b, at 1, stays in the static block. A name
        // that is not found leaves index at -1, which is never above lastField, so the test also
        // guards the indexing after it.
        if (index <= lastField || decl.fields[static_cast<std::size_t>(index)].hidden ||
            decl.fields[static_cast<std::size_t>(index)].init)
            break;
        decl.fields[static_cast<std::size_t>(index)].init = value;
        lastField = index;
        body.erase(body.begin());
    }
}

namespace {

bool isConstructorCall(const StmtP& s, InvokeKind kind)
{
    return s && s->kind == StmtKind::Expression && s->expr && s->expr->kind == ExprKind::Invoke &&
           s->expr->invoke == kind;
}

// Whether the code makes an object of the class, in the lambdas and anonymous classes it holds
// too: a local class is declared before the statement that holds them.
bool makesClass(Block& code, const std::string& name, int depth)
{
    // Beyond the limit the answer is no, so a creation nested that deeply does not decide where
    // the local class is declared.
    if (depth > ClassDecompiler::kMaxNesting)
        return false;
    bool makes = false;
    forEachExpr(code, [&](ExprP& e) {
        if (makes)
            return;
        if (e->kind == ExprKind::New && e->member.owner == name)
            makes = true;
        else if (e->kind == ExprKind::Lambda && e->lambda)
            makes =
                makesClass(e->lambda->source ? e->lambda->source->body : e->lambda->body, name, depth + 1);
        else if (e->kind == ExprKind::Anonymous && e->cls)
            for (const std::shared_ptr<MethodDecl>& m : e->cls->methods)
                makes = makes || makesClass(m->body, name, depth + 1);
    });
    return makes;
}

// Whether an expression depends on variables that a field's initial value cannot see. A lambda
// counts as well, without a look inside, since its body may read captured variables.
bool readsLocals(const ExprP& e)
{
    bool found = false;
    Block holder{makeStmt(StmtKind::Expression, e)};
    forEachExpr(holder,
                [&](ExprP& x) { found |= x->kind == ExprKind::Local || x->kind == ExprKind::Lambda; });
    return found;
}

} // namespace

// What every constructor that calls super(...) does first, storing a value that needs none of
// its parameters into the class's own fields in their order, is those fields' initial values:
// javac copies them there.
void ClassDecompiler::moveInstanceInitialisers(ClassDecl& decl)
{
    // The constructors that have to agree. One that starts with this(...) is passed over, because
    // the constructor it calls sets the fields. One that starts in any other way than with
    // super(...) ends the attempt, since its common part cannot be told.
    std::vector<MethodDecl*> ctors;
    for (const std::shared_ptr<MethodDecl>& m : decl.methods)
        if (m->info->name == "<init>" && m->hasBody && !m->hidden) {
            if (m->body.empty() || !isConstructorCall(m->body[0], InvokeKind::SuperConstructor)) {
                if (!m->body.empty() && isConstructorCall(m->body[0], InvokeKind::ThisConstructor))
                    continue;
                return;
            }
            ctors.push_back(m.get());
        }
    if (ctors.empty())
        return;
    int lastField = -1;
    for (;;) {
        FieldDecl* field = nullptr;
        ExprP value;
        int index = -1;
        for (MethodDecl* c : ctors) {
            // Statement 0 is the super(...) call, so the candidate is statement 1. After a
            // successful round it is erased and the next one takes its place.
            const StmtP s = c->body.size() > 1 ? c->body[1] : nullptr;
            if (!s || s->kind != StmtKind::Expression || s->expr->kind != ExprKind::Assign ||
                s->expr->args[0]->kind != ExprKind::Field ||
                s->expr->args[0]->args[0]->kind != ExprKind::This ||
                s->expr->args[0]->member.owner != decl.info->name || readsLocals(s->expr->args[1]))
                return;
            // The first constructor sets the field and the value, and the others must store an
            // equal value into the same field. If two constructors both start with x = 1 but go on
            // with y = 2 and y = 3, x gets its initial value and both stores to y stay.
            if (!value) {
                value = s->expr->args[1];
                for (std::size_t f = 0; f < decl.fields.size(); ++f)
                    if (decl.fields[f].info->name == s->expr->args[0]->member.name &&
                        !(decl.fields[f].info->flags & kAccStatic)) {
                        field = &decl.fields[f];
                        index = static_cast<int>(f);
                    }
                // The same order rule as for static fields: a store to an earlier field, or to one
                // that already has a value, ends the move. Fields moved in earlier rounds keep
                // their values.
                if (!field || field->hidden || field->init || index <= lastField)
                    return;
            } else if (s->expr->args[0]->member.name != field->info->name ||
                       !sameExpr(*s->expr->args[1], *value)) {
                return;
            }
        }
        // Reached only when all constructors agree, so that no constructor loses its store while
        // another still has it.
        field->init = value;
        lastField = index;
        for (MethodDecl* c : ctors)
            c->body.erase(c->body.begin() + 1);
    }
}

// The constructor javac adds to a class that declares none: no parameters, nothing but the
// superclass's, the class's own access.
void ClassDecompiler::hideDefaultConstructor(ClassDecl& decl)
{
    // A second constructor that is not hidden means the source declared at least one, and then
    // none may be left out.
    MethodDecl* only = nullptr;
    for (const std::shared_ptr<MethodDecl>& m : decl.methods)
        if (m->info->name == "<init>" && !m->hidden) {
            if (only)
                return;
            only = m.get();
        }
    if (!only || !only->hasBody)
        return;
    // Counts the parameters the source would show: those after the skipped outer instance or enum
    // name and ordinal, without captured variables.
    std::size_t visible = 0;
    for (std::size_t i = only->skipParams; i < only->params.size(); ++i)
        visible += !(i < only->hiddenParams.size() && only->hiddenParams[i]);
    const unsigned access = kAccPublic | kAccProtected | kAccPrivate;
    // The generated constructor takes the access of its class, except in an enum, where it is
    // private. A private constructor in a public class was therefore written by hand and stays.
    const bool sameAccess = (decl.flags & kAccEnum) ? (only->info->flags & access) == kAccPrivate
                                                    : (only->info->flags & access) == (decl.flags & access);
    const Block& body = only->body;
    // A body is empty here when, for instance, makeEnum has taken the call to the superclass
    // constructor out.
    const bool trivial =
        body.empty() || (body.size() == 1 && isConstructorCall(body[0], InvokeKind::SuperConstructor) &&
                         body[0]->expr->args.empty());
    if (visible == 0 && sameAccess && trivial && only->info->thrown.empty())
        only->hidden = true;
}

// Rewrites a class, then its member classes. The methods come first, as the later steps look for
// their results; enum constants are taken out of the static initialiser before the remaining
// stores move; and the constructor is judged last, when its field stores are gone and it may have
// become trivial.
void ClassDecompiler::rewrite(ClassDecl& decl, int depth)
{
    for (const std::shared_ptr<MethodDecl>& m : decl.methods)
        rewriteMethod(decl, *m, depth);
    // An enum constant's body is an anonymous subclass that javac marks as an enum too.
    if ((decl.flags & kAccEnum) != 0 && !decl.isAnonymous)
        makeEnum(decl);
    moveStaticInitialisers(decl);
    // nestedCreation moves an anonymous class's initial values itself, after it has read the
    // arguments of the superclass constructor from the same body.
    if (!decl.isAnonymous)
        moveInstanceInitialisers(decl);
    hideDefaultConstructor(decl);
    for (const std::shared_ptr<ClassDecl>& n : decl.nested)
        rewrite(*n, depth + 1);
}

// Rewrites a body once, however often it is asked to. makeLambda may reach a method before the
// loop over its class does, and a second pass would treat results as input.
void ClassDecompiler::rewriteMethod(ClassDecl& decl, MethodDecl& method, int depth)
{
    if (method.rewritten)
        return;
    // Set before the walk, so that a body which leads back to itself through a lambda is not
    // entered again.
    method.rewritten = true;
    forEachExpr(method.body, [&](ExprP& e) { rewriteExpr(decl, method, e, depth); });
    enumSwitches(decl, method.body);
    // A local class is declared before the first statement that makes one.
    for (const std::shared_ptr<ClassDecl>& local : decl.localClasses) {
        // The name alone is not enough, as overloads share it; the descriptor tells them apart.
        if (local->info->enclosingMethodName != method.info->name ||
            local->info->enclosingMethodDescriptor != method.info->descriptor)
            continue;
        bool placed = false;
        for (std::size_t i = 0; i < method.body.size() && !placed; ++i) {
            // Each top-level statement is searched as a whole. A class made first inside a loop is
            // therefore declared in front of the loop, where later statements can see it too. Only
            // the first match gets the declaration.
            Block one{method.body[i]};
            if (!makesClass(one, local->info->name, 0))
                continue;
            StmtP declaration = makeStmt(StmtKind::LocalClass);
            declaration->cls = local;
            method.body.insert(method.body.begin() + static_cast<std::ptrdiff_t>(i), declaration);
            placed = true;
        }
    }
}

// Handles one expression by its kind and may put another in its place, which is why it takes a
// reference to the pointer. Expressions it does not recognise stay unchanged.
void ClassDecompiler::rewriteExpr(ClassDecl& decl, MethodDecl& method, ExprP& e, int depth)
{
    switch (e->kind) {
    case ExprKind::Lambda:
        // An empty lambda without a source is a creation site that still needs its body. One
        // already made has a source and is left alone if the walk meets it again. When makeLambda
        // gives null, the site stays as it is.
        if (e->lambda && e->lambda->params.empty() && e->lambda->body.empty() && !e->lambda->source)
            if (ExprP made = makeLambda(decl, *e, depth))
                e = made;
        return;
    case ExprKind::StaticField:
        e->member.owner = nameableOwner(e->member.owner);
        return;
    case ExprKind::Invoke:
        if (e->invoke == InvokeKind::Static)
            e->member.owner = nameableOwner(e->member.owner);
        if (e->invoke == InvokeKind::Static && e->member.name.rfind("access$", 0) == 0)
            if (ExprP inlined = inlineAccessor(*e))
                e = inlined;
        // The marker goes first: casting looks the constructor up by its descriptor, and with the
        // marker still there it would find the synthetic one.
        if (e->invoke == InvokeKind::SuperConstructor || e->invoke == InvokeKind::ThisConstructor)
            dropAccessMarker(*e);
        if (e->invoke == InvokeKind::SuperConstructor)
            dropSuperOuter(decl, *e);
        castOverloadedArguments(*e);
        castPrivateReceiver(*e);
        return;
    case ExprKind::New:
        dropAccessMarker(*e);
        castOverloadedArguments(*e);
        // Comes last because it may turn the creation into an anonymous class, and it looks for
        // the constructor by the descriptor that dropAccessMarker has shortened.
        e = nestedCreation(decl, method, e, depth);
        return;
    case ExprKind::Field: {
        // A field of a superclass that a field of the object's own class hides, or a private
        // one, is read through a cast to the class that declares it.
        const ExprP& object = e->args[0];
        const std::string type = object->kind == ExprKind::This ? decl.info->name : classOfType(object->type);
        const ClassDecl* holder = type.empty() ? nullptr : findDecl(type);
        const ClassDecl* owner = findDecl(e->member.owner);
        const MemberInfo* declared = owner ? owner->info->findField(e->member.name) : nullptr;
        const bool hidden = holder && holder->info->findField(e->member.name);
        const bool isPrivate = holder && declared && (declared->flags & kAccPrivate);
        // If B extends A and both declare x, a read of A's field through an object b of type B is
        // written ((A) b).x, since b.x would name B's field. An expression that already has the
        // owner's type needs no cast.
        if (type != e->member.owner && (hidden || isPrivate) && object->kind != ExprKind::OuterThis) {
            ExprP cast = makeExpr(ExprKind::Cast, objectType(e->member.owner), {object});
            // The node is copied before its argument changes, so anything else that holds the same
            // node keeps its own form.
            e = std::make_shared<Expr>(*e);
            e->args[0] = cast;
        }
        return;
    }
    default:
        return;
    }
}

// A null or an object of a narrower type where the class declares the method more than once
// (which(Object), which(Object...)) picks another overload when written bare: it keeps the
// type the call names.
void ClassDecompiler::castOverloadedArguments(Expr& call)
{
    // Overloads can be looked up only in classes declared here; for others the arguments stay
    // bare.
    const ClassDecl* owner = findDecl(call.member.owner);
    if (!owner)
        return;
    const MemberInfo* target = owner->info->findMethod(call.member.name, call.member.descriptor);
    // A parameter of a type variable takes no cast to its bound: the signature keeps it bare.
    if (!target || !target->signature.empty())
        return;
    bool overloaded = false;
    for (const MemberInfo& m : owner->info->methods)
        overloaded |= &m != target && m.name == call.member.name && !m.synthetic && !(m.flags & kAccBridge);
    if (!overloaded)
        return;
    const MethodDescriptor type = parseMethodDescriptor(call.member.descriptor);
    // With a receiver, args[0] is the object of the call, so argument i belongs to parameter i -
    // 1. The loop stops at the shorter of the two lists.
    const std::size_t first = hasReceiver(call) ? 1 : 0;
    for (std::size_t i = first; i < call.args.size() && i - first < type.params.size(); ++i)
        if (isReferenceType(type.params[i - first]) &&
            (call.args[i]->kind == ExprKind::Null ||
             (isReferenceType(call.args[i]->type) && call.args[i]->type != type.params[i - first])))
            call.args[i] = makeExpr(ExprKind::Cast, type.params[i - first], {call.args[i]});
}

// A private method called on an object of a subclass is not a member of that subclass: the
// call goes through a cast to the class that declares it.
void ClassDecompiler::castPrivateReceiver(Expr& call)
{
    // A super call names its class already, and a cast on it would not be Java.
    if (!hasReceiver(call) || call.args.empty() || call.invoke == InvokeKind::Super)
        return;
    const ExprP& object = call.args[0];
    if (object->kind == ExprKind::This || object->kind == ExprKind::OuterThis)
        return;
    const std::string type = classOfType(object->type);
    const ClassDecl* owner = findDecl(call.member.owner);
    const MemberInfo* target =
        owner ? owner->info->findMethod(call.member.name, call.member.descriptor) : nullptr;
    // The cast is written only when the object's own class is declared here too and differs from
    // the one that holds the private method.
    if (type.empty() || type == call.member.owner || !target || !(target->flags & kAccPrivate) ||
        !findDecl(type))
        return;
    call.args[0] = makeExpr(ExprKind::Cast, objectType(call.member.owner), {object});
}

// A member inner superclass's constructor takes the outer instance first: super(...) passes its
// own outer instance unwritten.
void ClassDecompiler::dropSuperOuter(const ClassDecl& decl, Expr& call)
{
    const InnerClassEntry* entry = decl.info->innerClass(call.member.owner);
    if (!entry || entry->outer.empty() || (entry->flags & (kAccStatic | kAccInterface | kAccEnum)) ||
        call.args.empty())
        return;
    const ExprP& outer = call.args[0];
    // Only the instance that Java passes by itself is dropped. Another outer object stays among
    // the arguments, because leaving it out would change which object the superclass gets.
    if ((outer->kind == ExprKind::OuterThis && outer->text == entry->outer) ||
        (outer->kind == ExprKind::This && decl.info->name == entry->outer))
        call.args.erase(call.args.begin());
}

// javac reaches a private constructor from a nested class through a synthetic one that takes
// one more argument, null, of an anonymous marker class: the source calls the private one.
void ClassDecompiler::dropAccessMarker(Expr& call)
{
    const MethodDescriptor type = parseMethodDescriptor(call.member.descriptor);
    if (type.params.empty() || call.args.empty() || call.args.back()->kind != ExprKind::Null)
        return;
    const std::string marker = classOfType(type.params.back());
    const ClassDecl* owner = findDecl(call.member.owner);
    // Anonymous marker classes have an entry with neither outer class nor name. An ordinary null
    // argument fails this test or the check for a synthetic constructor below, and stays.
    const InnerClassEntry* entry = owner ? owner->info->innerClass(marker) : nullptr;
    if (!entry || !entry->outer.empty() || !entry->simpleName.empty())
        return;
    const MemberInfo* target = owner->info->findMethod("<init>", call.member.descriptor);
    if (!target || !target->synthetic)
        return;
    // Argument and descriptor shrink together, or later lookups would miss the private
    // constructor: (ILa/Outer$1;)V becomes (I)V.
    call.args.pop_back();
    std::string shorter = "(";
    for (std::size_t i = 0; i + 1 < type.params.size(); ++i)
        shorter += type.params[i];
    call.member.descriptor = shorter + ")" + type.result;
}

// Gives the expression that a synthetic access$ method stands for, with the call's arguments in
// place of its parameters. Null means the call stays: the class is not declared here, or the body
// has another shape.
ExprP ClassDecompiler::inlineAccessor(const Expr& call)
{
    ClassDecl* owner = findDecl(call.member.owner);
    if (!owner)
        return nullptr;
    for (const std::shared_ptr<MethodDecl>& m : owner->methods) {
        if (m->info->name != call.member.name || m->info->descriptor != call.member.descriptor ||
            !m->info->synthetic)
            continue;
        // javac's accessors are one expression over their parameters: return it, or do it.
        ExprP body;
        if (m->body.size() == 1 &&
            (m->body[0]->kind == StmtKind::Return || m->body[0]->kind == StmtKind::Expression))
            body = m->body[0]->expr;
        else if (m->body.size() == 2 && m->body[0]->kind == StmtKind::Expression &&
                 m->body[1]->kind == StmtKind::Return && !m->body[1]->expr)
            body = m->body[0]->expr;
        // Parameters and arguments are paired by position, so their numbers must agree.
        if (!body || m->params.size() != call.args.size())
            return nullptr;
        std::map<const Variable*, ExprP> with;
        for (std::size_t i = 0; i < m->params.size(); ++i)
            with[m->params[i]] = call.args[i];
        // The body is cloned because other calls inline the same accessor. The statement around it
        // lets the substitution replace the whole expression, as when an accessor just returns its
        // parameter.
        Block wrapped{makeStmt(StmtKind::Expression, cloneExpr(body))};
        substitute(wrapped, with);
        return wrapped[0]->expr;
    }
    return nullptr;
}

// Makes a lambda or a method reference from a creation site. A synthetic method with a body is a
// lambda's code and is taken in; a target that is not is named by a reference, or called from a
// small lambda where erased types require casts. Null leaves the site unchanged.
ExprP ClassDecompiler::makeLambda(ClassDecl& decl, const Expr& site, int depth)
{
    const int kind = static_cast<int>(site.integer);
    ClassDecl* owner = findDecl(site.member.owner);
    std::shared_ptr<MethodDecl> impl;
    if (owner)
        for (const std::shared_ptr<MethodDecl>& m : owner->methods)
            if (m->info->name == site.member.name && m->info->descriptor == site.member.descriptor)
                impl = m;
    // A method already being inlined is not taken again, which ends the recursion for a lambda
    // whose body creates itself.
    if (impl && impl->info->synthetic && impl->hasBody && !m_inlining.count(impl.get())) {
        m_inlining.insert(impl.get());
        // Rewritten before its body is used, so that lambdas and accessors inside it are resolved
        // first.
        rewriteMethod(*owner, *impl, depth);
        m_inlining.erase(impl.get());
        const bool isStatic = (impl->info->flags & kAccStatic) != 0;
        const std::size_t receivers = isStatic ? 0 : 1;
        if (site.args.size() < receivers || site.args.size() - receivers > impl->params.size())
            return nullptr;
        // The site's arguments are the receiver, if the method is not static, then the captured
        // values. With parameters (x, s) on a static method and one argument at the site, x is
        // replaced by that argument and s becomes the lambda's parameter.
        const std::size_t captured = site.args.size() - receivers;
        auto lambda = std::make_shared<LambdaExpr>(*site.lambda);
        lambda->source = impl;
        // This copies the list but shares its statements, so replacements made through the
        // lambda's body are seen in the method's body as well, from which finishLambdas copies
        // later.
        lambda->body = impl->body;
        std::map<const Variable*, ExprP> with;
        for (std::size_t i = 0; i < captured; ++i)
            with[impl->params[i]] = site.args[receivers + i];
        // A parameter the interface erases is cast where the body reads it: the lambda's own
        // parameter has the interface's type, raw or not.
        const MethodDescriptor erased = parseMethodDescriptor(lambda->erased);
        for (std::size_t i = captured; i < impl->params.size(); ++i) {
            Variable* p = impl->params[i];
            lambda->params.push_back(p);
            const std::size_t at = i - captured;
            const MethodDescriptor instantiated = parseMethodDescriptor(lambda->instantiated);
            const std::string cast = at < instantiated.params.size() ? instantiated.params[at] : p->type;
            if (at < erased.params.size() && erased.params[at] != p->type &&
                isReferenceType(erased.params[at]) && isReferenceType(cast) && cast != erased.params[at]) {
                // With an erased type of Object and an instantiated type of String, reads of p
                // become (String) p, and the read inside the cast takes the type Object.
                with[p] = makeExpr(ExprKind::Cast, cast, {makeLocal(p)});
                with[p]->args[0]->type = erased.params[at];
            }
        }
        // The casts keep their own reads of the parameters: substitute once, not again.
        substitute(lambda->body, with);
        // The code now appears where the lambda is written, so the method is not shown a second
        // time.
        impl->hidden = true;
        ExprP made = makeExpr(ExprKind::Lambda, site.type);
        made->member = site.member;
        made->lambda = lambda;
        return made;
    }
    // A method reference: Type::method, expr::method or Type::new. Where the interface erases
    // a parameter the method takes as another type, a raw target could not take the reference:
    // a lambda that casts says the same and compiles either way.
    const MethodDescriptor erased = parseMethodDescriptor(site.lambda ? site.lambda->erased : std::string());
    const MethodDescriptor instantiated =
        parseMethodDescriptor(site.lambda ? site.lambda->instantiated : std::string());
    // Only a difference in the parameter types calls for casts. If no lambda can be made of it,
    // the plain reference below is still tried.
    if (erased.params != instantiated.params && erased.params.size() == instantiated.params.size())
        if (ExprP adapted = referenceAsLambda(site, erased, instantiated))
            return adapted;
    ExprP ref = makeExpr(ExprKind::MethodRef, site.type);
    ref->member = site.member;
    // For these kinds the one captured value is the object in expr::method. Without a captured
    // value the reference is written with the type's name.
    const bool bound = (kind == 5 || kind == 7 || kind == 9) && !site.args.empty();
    if (bound)
        ref->args.push_back(site.args[0]);
    else if (!site.args.empty())
        return nullptr; // captured values a method reference cannot carry
    (void)decl;
    return ref;
}

// Writes a method reference as a lambda that casts its parameters and calls the target. With
// erased types (Object, Object) and instantiated (String, String), a reference to compareTo
// becomes (arg0, arg1) -> ((String) arg0).compareTo((String) arg1). Null when the call cannot be
// put together.
ExprP ClassDecompiler::referenceAsLambda(const Expr& site, const MethodDescriptor& erased,
                                         const MethodDescriptor& instantiated)
{
    const int kind = static_cast<int>(site.integer);
    if (kind < 5 || kind > 9)
        return nullptr;
    // Owns the lambda's variables. The lambda keeps it alive as its source, so the plain pointers
    // in params stay good. Its info is not set, which finishLambdas checks before it treats a
    // source as a real method.
    auto holder = std::make_shared<MethodDecl>();
    auto lambda = std::make_shared<LambdaExpr>(*site.lambda);
    std::vector<ExprP> values;
    for (std::size_t i = 0; i < erased.params.size(); ++i) {
        holder->variables.push_back(std::make_unique<Variable>());
        Variable* p = holder->variables.back().get();
        p->id = static_cast<int>(holder->variables.size());
        p->name = "arg" + std::to_string(i);
        p->type = erased.params[i];
        p->isParameter = true;
        holder->params.push_back(p);
        lambda->params.push_back(p);
        ExprP value = makeLocal(p);
        if (erased.params[i] != instantiated.params[i])
            value = makeExpr(ExprKind::Cast, instantiated.params[i], {value});
        values.push_back(value);
    }
    const MethodDescriptor target = parseMethodDescriptor(site.member.descriptor);
    ExprP call;
    if (kind == 8) {
        call = makeExpr(ExprKind::New, objectType(site.member.owner), values);
    } else {
        call = makeExpr(ExprKind::Invoke, target.result);
        call->invoke = kind == 6   ? InvokeKind::Static
                       : kind == 9 ? InvokeKind::Interface
                                   : InvokeKind::Virtual;
        if (kind != 6) {
            // The receiver: the bound value, else the first parameter.
            if (!site.args.empty()) {
                call->args.push_back(site.args[0]);
            } else if (!values.empty()) {
                ExprP receiver = values.front();
                // A first parameter that needed no cast above may still have a wider type than the
                // class whose method is called, and then gets a cast here.
                if (receiver->kind == ExprKind::Local && erased.params[0] != objectType(site.member.owner))
                    receiver = makeExpr(ExprKind::Cast, objectType(site.member.owner), {receiver});
                call->args.push_back(receiver);
                // The first parameter is now the receiver and must not be passed as an argument
                // too.
                values.erase(values.begin());
            }
        } else if (!site.args.empty()) {
            return nullptr;
        }
        call->args.insert(call->args.end(), values.begin(), values.end());
    }
    call->member = site.member;
    // One argument for each parameter of the target, plus the receiver if there is one. A
    // reference that relies on variable arguments fails this test and falls back to the plain
    // form.
    if (call->kind == ExprKind::Invoke &&
        target.params.size() + (call->invoke == InvokeKind::Static ? 0 : 1) != call->args.size())
        return nullptr;
    // The interface decides, not the target: a method with a result may serve an interface without
    // one, and its call is then a plain statement.
    const bool returns = parseMethodDescriptor(lambda->erased).result != "V";
    lambda->body = {makeStmt(returns ? StmtKind::Return : StmtKind::Expression, call)};
    lambda->source = holder;
    holder->body = lambda->body;
    holder->hasBody = true;
    holder->hidden = true;
    holder->rewritten = true;
    ExprP made = makeExpr(ExprKind::Lambda, site.type);
    made->member = site.member;
    made->lambda = lambda;
    return made;
}

// Rewrites the creation of a nested class. A member class only has its outer instance sorted out;
// a local or anonymous class is declared here, its captured values are put back in place of the
// synthetic fields, and the creation gives up the arguments javac added. Unknown classes and
// shapes return the creation as it came.
ExprP ClassDecompiler::nestedCreation(ClassDecl& decl, MethodDecl& method, const ExprP& creation, int depth)
{
    (void)method;
    const std::string& name = creation->member.owner;
    const InnerClassEntry* entry = decl.info->innerClass(name);
    if (!entry || name == decl.info->name)
        return creation;
    // A member inner class: its outer instance goes first, written as a qualifier when it is
    // not this class's own.
    if (!entry->outer.empty()) {
        if ((entry->flags & (kAccStatic | kAccInterface | kAccEnum)) || creation->args.empty())
            return creation;
        const ExprP& outer = creation->args[0];
        // Copied, since arguments are removed below and the node passed in has to stay whole.
        ExprP made = std::make_shared<Expr>(*creation);
        const bool own = (outer->kind == ExprKind::This && decl.info->name == entry->outer) ||
                         (outer->kind == ExprKind::OuterThis && outer->text == entry->outer);
        if (own)
            made->args.erase(made->args.begin());
        else
            made->text = "qualified";
        return made;
    }
    if (depth >= kMaxNesting)
        return creation;
    std::shared_ptr<const ClassFileInfo> info = load(name);
    if (!info)
        return creation;
    // A local class can be made in several places. Only the first creation declares it, so `made`
    // is null for the later ones and they do not rewrite or place it again.
    ClassDecl* nested = findDecl(name);
    std::shared_ptr<ClassDecl> made;
    if (!nested) {
        made = declare(info, entry->flags, depth + 1, &decl);
        nested = made.get();
    }
    std::shared_ptr<MethodDecl> ctor;
    for (const std::shared_ptr<MethodDecl>& m : nested->methods)
        if (m->info->name == "<init>" && m->info->descriptor == creation->member.descriptor)
            ctor = m;
    // The pairing of arguments and parameters below goes by position and needs equal numbers.
    if (!ctor || ctor->params.size() != creation->args.size())
        return creation;
    // What the constructor keeps of its parameters in synthetic fields: the outer instance and
    // the captured locals, which the class's code reads through those fields.
    std::map<std::string, ExprP> fields;
    std::vector<bool> hidden(ctor->params.size(), false);
    Block& body = ctor->body;
    // Takes out stores such as this.val$count = p and remembers that the field stands for the
    // creation's argument. This has to come before the class is rewritten: javac puts these stores
    // in front of super(...), and moveInstanceInitialisers wants that call as the first statement.
    for (std::size_t i = 0; i < body.size();) {
        const StmtP& s = body[i];
        if (s->kind == StmtKind::Expression && s->expr->kind == ExprKind::Assign &&
            s->expr->args[0]->kind == ExprKind::Field && s->expr->args[0]->args[0]->kind == ExprKind::This &&
            s->expr->args[1]->kind == ExprKind::Local) {
            const MemberInfo* f = info->findField(s->expr->args[0]->member.name);
            const auto p = std::find(ctor->params.begin(), ctor->params.end(), s->expr->args[1]->var);
            if (f && f->synthetic && p != ctor->params.end()) {
                const std::size_t at = static_cast<std::size_t>(p - ctor->params.begin());
                ExprP value = creation->args[at];
                // The creation passes `this`, but inside the new class `this` would mean the new
                // object, so the field stands for the creating class's Outer.this.
                if (f->name.rfind("this$", 0) == 0) {
                    value = makeExpr(ExprKind::OuterThis, objectType(decl.info->name));
                    value->text = decl.info->name;
                }
                fields[f->name] = value;
                hidden[at] = true;
                body.erase(body.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    std::map<const Variable*, ExprP> params;
    // The constructor may also read a captured parameter directly, so the parameter gets the same
    // replacement as the field it was stored in.
    for (std::size_t i = 0; i < hidden.size(); ++i)
        if (hidden[i])
            for (const auto& [field, value] : fields)
                if (value == creation->args[i] ||
                    (value->kind == ExprKind::OuterThis && creation->args[i]->kind == ExprKind::This))
                    params[ctor->params[i]] = value;
    substitute(body, params);
    // The class's own code first: classes made inside it read these fields through it.
    if (made)
        rewrite(*made, depth + 1);
    for (const std::shared_ptr<MethodDecl>& m : nested->methods)
        substituteFields(m->body, info->name, fields);
    // Local classes it made, declared in the method around it, read what it captured.
    for (const std::shared_ptr<ClassDecl>& lent : m_lentLocals[nested])
        for (const std::shared_ptr<MethodDecl>& m : lent->methods)
            substituteFields(m->body, info->name, fields);
    // Rewriting took the fields' initial values out of the constructor: they read them too.
    for (FieldDecl& f : nested->fields)
        if (f.init) {
            Block holder{makeStmt(StmtKind::Expression, f.init)};
            substituteFields(holder, info->name, fields);
            f.init = holder[0]->expr;
        }
    if (nested->isLocal) {
        // Leaves the captured parameters out of the constructor's declaration, to match the
        // arguments dropped from the creation below.
        ctor->hiddenParams = hidden;
        // Declared in the method that encloses it, which a class made inside that method may
        // use it from.
        ClassDecl* home = findDecl(info->enclosingClass);
        if (made) {
            (home ? home : &decl)->localClasses.push_back(made);
            // The class was made inside `decl` but is declared elsewhere. It is noted here so that
            // when the creation of `decl` is handled, its captured fields are replaced in this
            // class too.
            if (home && home != &decl)
                m_lentLocals[&decl].push_back(made);
        }
        // With `count` captured, new Counter(5, count) is written new Counter(5).
        ExprP local = std::make_shared<Expr>(*creation);
        local->args.clear();
        for (std::size_t i = 0; i < hidden.size(); ++i)
            if (!hidden[i])
                local->args.push_back(creation->args[i]);
        return local;
    }
    // An anonymous class: its superclass constructor's arguments, from the creation's.
    ExprP anonymous = makeExpr(ExprKind::Anonymous, creation->type);
    anonymous->cls = made ? made : nullptr;
    if (!anonymous->cls)
        return creation; // made twice: the first creation holds the body
    const ClassFileInfo& ni = *info;
    // An anonymous class that extends Object and implements an interface is written with the
    // interface's name, otherwise with its superclass's.
    anonymous->member.owner =
        ni.superName == "java/lang/Object" && !ni.interfaces.empty() ? ni.interfaces[0] : ni.superName;
    std::map<const Variable*, ExprP> positional;
    for (std::size_t i = 0; i < ctor->params.size(); ++i)
        positional[ctor->params[i]] = creation->args[i];
    for (std::size_t i = 0; i < body.size(); ++i) {
        const StmtP& s = body[i];
        if (s->kind == StmtKind::Expression && s->expr->kind == ExprKind::Invoke &&
            s->expr->invoke == InvokeKind::SuperConstructor) {
            // A constructor that calls super(a), made with the argument 7, gives the creation the
            // argument 7. The call is cloned so that the substitution leaves the constructor's own
            // statement alone.
            Block call{makeStmt(StmtKind::Expression, cloneExpr(s->expr))};
            substitute(call, positional);
            anonymous->args = call[0]->expr->args;
            // What follows the superclass constructor: the initial values of the fields, in
            // their order, then an initialiser block.
            Block rest(body.begin() + static_cast<std::ptrdiff_t>(i) + 1, body.end());
            // Counts the leading stores that became initial values. The first statement that is no
            // store to a visible field without a value ends the run, and from there on everything
            // goes to the initialiser block in its old order.
            std::size_t moved = 0;
            for (; moved < rest.size(); ++moved) {
                const StmtP& r = rest[moved];
                if (r->kind != StmtKind::Expression || r->expr->kind != ExprKind::Assign ||
                    r->expr->args[0]->kind != ExprKind::Field ||
                    r->expr->args[0]->args[0]->kind != ExprKind::This)
                    break;
                bool set = false;
                for (FieldDecl& f : nested->fields)
                    if (f.info->name == r->expr->args[0]->member.name && !f.hidden && !f.init) {
                        f.init = r->expr->args[1];
                        set = true;
                    }
                if (!set)
                    break;
            }
            nested->instanceInit.assign(rest.begin() + static_cast<std::ptrdiff_t>(moved), rest.end());
            // An initialiser block may not hold a return, and one at its end changes nothing.
            if (!nested->instanceInit.empty() && nested->instanceInit.back()->kind == StmtKind::Return)
                nested->instanceInit.pop_back();
            break;
        }
    }
    // An anonymous class cannot declare a constructor; its work is now in the arguments, the
    // fields and the initialiser block.
    ctor->hidden = true;
    return anonymous;
}

// Undoes javac's way of switching over an enum, through an int array indexed by ordinal(). The
// switch goes back to the enum value itself and its numbers become constant names.
void ClassDecompiler::enumSwitches(ClassDecl& decl, Block& body)
{
    (void)decl;
    forEachBlock(body, [&](Block& b) {
        for (StmtP& s : b) {
            if (s->kind != StmtKind::Switch || !s->expr || s->expr->kind != ExprKind::ArrayElement)
                continue;
            const ExprP& map = s->expr->args[0];
            const ExprP& index = s->expr->args[1];
            if (map->kind != ExprKind::StaticField || map->member.name.rfind("$SwitchMap$", 0) != 0 ||
                index->kind != ExprKind::Invoke || index->member.name != "ordinal" || index->args.empty())
                continue;
            const std::string key = map->member.owner + "." + map->member.name;
            // The map is filled once and then serves all switches that use it. The entry is
            // created before the class is loaded, so a class that cannot be had leaves it empty
            // and is not tried again.
            if (!m_switchMaps.count(key)) {
                auto& cases = m_switchMaps[key];
                // The map class's static initialiser: map[Enum.CONSTANT.ordinal()] = n, each in a
                // try that ignores a constant gone since.
                if (std::shared_ptr<const ClassFileInfo> info = load(map->member.owner))
                    for (const MemberInfo& m : info->methods) {
                        if (m.name != "<clinit>")
                            continue;
                        std::shared_ptr<MethodDecl> clinit = MethodDecompiler(*info, m).decompile();
                        forEachExpr(clinit->body, [&](ExprP& e) {
                            std::int64_t n = 0;
                            if (e->kind != ExprKind::Assign || e->args[0]->kind != ExprKind::ArrayElement ||
                                !intValue(*e->args[1], n))
                                return;
                            const ExprP& element = e->args[0];
                            const ExprP& ordinal = element->args[1];
                            if (element->args[0]->kind != ExprKind::StaticField ||
                                element->args[0]->member.name != map->member.name ||
                                ordinal->kind != ExprKind::Invoke || ordinal->member.name != "ordinal" ||
                                ordinal->args.empty() || ordinal->args[0]->kind != ExprKind::StaticField)
                                return;
                            // For map[Color.RED.ordinal()] = 1 this records 1 as RED.
                            cases[n] = ordinal->args[0]->member.name;
                        });
                    }
            }
            const auto& cases = m_switchMaps[key];
            // All labels are checked before the first is changed. If one number had no name, a
            // half-rewritten switch would mix constants with numbers, so it stays as it is.
            bool complete = !cases.empty();
            for (const SwitchCase& c : s->cases)
                for (const ExprP& l : c.labels) {
                    std::int64_t n = 0;
                    complete &= intValue(*l, n) && cases.count(n);
                }
            if (!complete)
                continue;
            for (SwitchCase& c : s->cases)
                for (ExprP& l : c.labels) {
                    std::int64_t n = 0;
                    intValue(*l, n);
                    // A bare name, since a case label in a switch over an enum is written without
                    // its class.
                    ExprP name = makeExpr(ExprKind::Name, index->args[0]->type);
                    name->text = cases.at(n);
                    l = name;
                }
            // Replaced last: until here `map` and `index` refer into the old expression.
            s->expr = index->args[0];
        }
    });
}

// javac names a static member through the class whose code uses it; an anonymous class has no
// name and declares no static members: they are its superclass's.
std::string ClassDecompiler::nameableOwner(const std::string& owner)
{
    std::string name = owner;
    // Climbs from one anonymous class to its superclass until a class with a name, or one not
    // declared here, is reached. The step limit keeps a damaged chain of superclasses from looping
    // forever.
    for (int steps = 0; steps < kMaxNesting; ++steps) {
        const ClassDecl* d = findDecl(name);
        if (!d || !d->isAnonymous)
            return name;
        name = d->info->superName;
    }
    return name;
}

// The type the source gives a value of a class it cannot name (an anonymous class): its
// superclass, or the interface it implements.
std::string ClassDecompiler::nameableType(const std::string& type)
{
    // Types that are no class, and classes not declared here, come back unchanged.
    const std::string name = classOfType(type);
    const ClassDecl* d = name.empty() ? nullptr : findDecl(name);
    if (!d || !d->isAnonymous)
        return type;
    const ClassFileInfo& i = *d->info;
    return objectType(i.superName == "java/lang/Object" && !i.interfaces.empty() ? i.interfaces[0]
                                                                                 : i.superName);
}

void ClassDecompiler::finishLambdas(Block& body)
{
    // A lambda's body is its method's: declared first, so that the enclosing method sees the
    // declarations when it names its own variables apart.
    forEachExpr(body, [&](ExprP& e) {
        // A source is finished once, though several walks may reach it.
        if (e->kind != ExprKind::Lambda || !e->lambda || !e->lambda->source ||
            m_finished.count(e->lambda->source.get()))
            return;
        MethodDecl& source = *e->lambda->source;
        m_finished.insert(&source);
        // Lambdas inside this one come first, for the same reason that this one comes before the
        // method around it.
        finishLambdas(source.body);
        if (source.info)
            finishMethod(source);
        // The body is copied back because finishing works on the source's list, and the lambda's
        // own list would not show statements added there.
        e->lambda->body = source.body;
    });
}

// Works in passes over the whole class. Types and outer instances are settled in all methods
// first, then the lambdas, whose code may sit in any method of the class, and then the methods
// themselves. Nested, local and anonymous classes follow in the same way.
void ClassDecompiler::finish(ClassDecl& decl)
{
    for (const std::shared_ptr<MethodDecl>& m : decl.methods) {
        for (const std::unique_ptr<Variable>& v : m->variables)
            if (!v->named)
                v->type = nameableType(v->type);
        // An outer instance read through another one (this$1.this$0): the outer class's own.
        forEachExpr(m->body, [&](ExprP& e) {
            if (e->kind != ExprKind::Field || e->member.name.rfind("this$", 0) != 0 ||
                (e->args[0]->kind != ExprKind::This && e->args[0]->kind != ExprKind::OuterThis))
                return;
            // The table of the class that declares the field is preferred, as the current class
            // need not list it. If this$0 belongs to Outer$Mid, whose outer class is Outer, the
            // read becomes Outer.this.
            const InnerClassEntry* inner = decl.info->innerClass(e->member.owner);
            if (const ClassDecl* owner = findDecl(e->member.owner))
                inner = owner->info->innerClass(e->member.owner);
            if (!inner || inner->outer.empty())
                return;
            ExprP outer = makeExpr(ExprKind::OuterThis, objectType(inner->outer));
            outer->text = inner->outer;
            e = outer;
        });
    }
    for (const std::shared_ptr<MethodDecl>& m : decl.methods)
        finishLambdas(m->body);
    for (const std::shared_ptr<MethodDecl>& m : decl.methods) {
        // Methods that serve as lambda bodies were finished with their lambdas and must not be
        // finished twice.
        if (m_finished.count(m.get()))
            continue;
        finishMethod(*m);
        if (m->info->name == "<clinit>") {
            // Holds what is left after enum constants and initial values were moved out. It is a
            // copy of the list, taken once the method is finished.
            decl.staticInit = m->body;
            dropInitialiserReturns(decl.staticInit);
        }
    }
    for (const std::shared_ptr<ClassDecl>& n : decl.nested)
        finish(*n);
    for (const std::shared_ptr<ClassDecl>& n : decl.localClasses)
        finish(*n);
    for (EnumConstant& c : decl.enumConstants)
        if (c.body)
            finish(*c.body);
    // Anonymous classes hang from their creations (in bodies and fields' initial values):
    // finished through the expressions.
    auto finishAnonymous = [&](ExprP& e) {
        if (e->kind == ExprKind::Anonymous && e->cls && !m_finishedClasses.count(e->cls.get())) {
            // Noted before the call, so that a class reached again through its own expressions is
            // not entered a second time.
            m_finishedClasses.insert(e->cls.get());
            finish(*e->cls);
        }
    };
    for (const std::shared_ptr<MethodDecl>& m : decl.methods)
        forEachExpr(m->body, finishAnonymous);
    for (FieldDecl& f : decl.fields)
        if (f.init)
            forEachExprIn(f.init, finishAnonymous);
}

void ClassDecompiler::countProblems(const ClassDecl& decl)
{
    for (const std::shared_ptr<MethodDecl>& m : decl.methods)
        m_problems += m->problems;
    for (const std::shared_ptr<ClassDecl>& n : decl.nested)
        countProblems(*n);
}

void ClassDecompiler::writeInto(codemodel::ObjectFileC& file, codemodel::ClassC& cls,
                                TokenDictionary* dictionary)
{
    if (!m_decl)
        decompile();
    if (!m_decl)
        return;
    SourceNames names(m_info->name);
    for (const auto& [name, info] : m_loaded)
        if (info)
            names.addInnerClasses(info->innerClasses);
    // The simple names of the nested classes are reserved before names are decided, since an
    // import with the same simple name would clash with them inside the class.
    std::function<void(const ClassDecl&)> reserveNested = [&](const ClassDecl& d) {
        for (const std::shared_ptr<ClassDecl>& n : d.nested) {
            names.reserve(n->simpleName);
            reserveNested(*n);
        }
    };
    reserveNested(*m_decl);
    {
        // The first pass learns the names the class uses; what it builds is dropped.
        ModelBuilder scratch(dictionary, names, false);
        scratch.makeClass(*m_decl);
    }
    // Has to lie between the two passes: it needs the names the first one met, and the second
    // writes with what is decided here.
    names.decide();
    ModelBuilder builder(dictionary, names, true);
    builder.fillClass(*m_decl, cls);
    // The reader's imports named every class of a descriptor; the source's are these.
    for (int i = file.getChildCount(); i-- > 0;)
        if (asKindOf<codemodel::ImportStatementC>(file.getChild(i)) ||
            asKindOf<codemodel::PackageStatementC>(file.getChild(i)))
            file.removeChild(file.getChild(i));
    // Finds the place of the class among the file's children, so that the statements go in front
    // of it. If the class is not among them, `at` ends at the child count and they go to the end.
    int at = 0;
    while (at < file.getChildCount() && file.getChild(at) != &cls)
        ++at;
    // A class in the default package has no package statement.
    if (!names.packageName().empty()) {
        auto package = make<codemodel::PackageStatementC>();
        package->setDictionary(dictionary);
        package->setNameToken(dictionary->getIdentifierToken(names.packageName()));
        file.insertChild(at++, package.get());
    }
    for (const std::string& name : names.imports()) {
        auto import = make<codemodel::ImportStatementC>();
        import->setDictionary(dictionary);
        import->setNameToken(dictionary->getIdentifierToken(name));
        // Moving `at` on with each insertion keeps the order: package, then the imports as listed,
        // then the class.
        file.insertChild(at++, import.get());
    }
}

} // namespace olv::javaclass
