// Puts method bodies back into their class's source and compiles it with the JDK's compiler,
// all in one process.
//
//   java BodyCheck each <tasks> <classpath>
//     Each task line is "<source>\t<class>\t<method>\t<parameter count>\t<body file>"
//     (<init> names a constructor). The class is compiled with that method's body taken from
//     the file and every other method's body "{ throw null; }" (constructors keep theirs);
//     one line per task: "OK", or "ERR\t<diagnostic code>\t<message>", or "MISSING".
//     With -Dmodule=<name> -Droot=<folder> the sources belong to that module: each is
//     compiled as a patch of it from a copy at its place below a scratch folder.
//   java BodyCheck all <tasks> <classpath> <output folder>
//     Every task's body goes back into its source; the sources are compiled into the folder.
//     Prints "OK", or the errors one per line.
import com.sun.source.tree.*;
import com.sun.source.util.*;
import java.io.*;
import java.net.URI;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;
import javax.tools.*;

public class BodyCheck {
    record Task(String source, String cls, String method, int params, String body) {}

    record Range(long start, long end) {}

    // Where each parameter's name stands, by the range of its method's body: the decompiled
    // body names them param_1, param_2, ...
    static final Map<Range, List<Range>> PARAMETER_NAMES = new HashMap<>();

    static final class Source extends SimpleJavaFileObject {
        final String text;

        Source(String path, String text) {
            super(URI.create("string:///" + path.replace('\\', '/')), Kind.SOURCE);
            this.text = text;
        }

        @Override
        public CharSequence getCharContent(boolean ignore) {
            return text;
        }
    }

    static final JavaCompiler COMPILER = ToolProvider.getSystemJavaCompiler();

    public static void main(String[] args) throws Exception {
        List<Task> tasks = new ArrayList<>();
        for (String line : Files.readAllLines(Path.of(args[1]), StandardCharsets.UTF_8)) {
            String[] f = line.split("\t");
            if (f.length == 5)
                tasks.add(new Task(f[0], f[1], f[2], Integer.parseInt(f[3]),
                                   Files.readString(Path.of(f[4]), StandardCharsets.UTF_8)));
        }
        if (args[0].equals("each"))
            each(tasks, args[2]);
        else
            all(tasks, args[2], args[3]);
    }

    // The body of every method and constructor of the source, by "class.method/count", and
    // the range of each body in the text.
    static Map<String, List<Range>> bodies(String path, String text, Map<Range, Boolean> constructors)
            throws IOException {
        JavacTask task = (JavacTask) COMPILER.getTask(null, null, d -> {}, List.of("-proc:none"), null,
                                                       List.of(new Source(path, text)));
        Map<String, List<Range>> out = new HashMap<>();
        SourcePositions positions = Trees.instance(task).getSourcePositions();
        for (CompilationUnitTree unit : task.parse()) {
            new TreePathScanner<Void, String>() {
                @Override
                public Void visitClass(ClassTree node, String outer) {
                    return super.visitClass(node, node.getSimpleName().toString());
                }

                @Override
                public Void visitMethod(MethodTree node, String cls) {
                    if (node.getBody() != null) {
                        boolean constructor = node.getName().contentEquals("<init>");
                        String key = cls + "." + (constructor ? "<init>" : node.getName()) + "/"
                                     + node.getParameters().size();
                        Range range = new Range(positions.getStartPosition(unit, node.getBody()),
                                                positions.getEndPosition(unit, node.getBody()));
                        out.computeIfAbsent(key, k -> new ArrayList<>()).add(range);
                        constructors.put(range, constructor);
                        List<Range> names = new ArrayList<>();
                        for (VariableTree p : node.getParameters()) {
                            long end = positions.getEndPosition(unit, p);
                            String name = p.getName().toString();
                            int at = text.lastIndexOf(name, (int) end - 1);
                            names.add(new Range(at, at + name.length()));
                        }
                        PARAMETER_NAMES.put(range, names);
                    }
                    return null; // bodies of local and anonymous classes go with their method
                }
            }.scan(unit, null);
        }
        return out;
    }

    // The body in place of the method's, its parameters renamed as the body names them.
    static void putBody(TreeMap<Long, Map.Entry<Long, String>> edits, Range body, String text) {
        edits.put(body.start(), Map.entry(body.end(), text));
        List<Range> names = PARAMETER_NAMES.getOrDefault(body, List.of());
        for (int i = 0; i < names.size(); ++i)
            edits.put(names.get(i).start(), Map.entry(names.get(i).end(), "param_" + (i + 1)));
    }

    // The text with the given ranges replaced, from the last to the first.
    static String replace(String text, TreeMap<Long, Map.Entry<Long, String>> edits) {
        StringBuilder out = new StringBuilder(text);
        for (Map.Entry<Long, Map.Entry<Long, String>> e : edits.descendingMap().entrySet())
            out.replace(e.getKey().intValue(), e.getValue().getKey().intValue(), e.getValue().getValue());
        return out.toString();
    }

    static List<Diagnostic<? extends JavaFileObject>> compile(List<JavaFileObject> sources, String classpath,
                                                              String output, List<String> more) {
        DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
        List<String> options = new ArrayList<>(List.of("-proc:none", "-nowarn", "-Xlint:none", "-classpath", classpath));
        options.addAll(more);
        if (output != null)
            options.addAll(List.of("-d", output));
        JavacTask task = (JavacTask) COMPILER.getTask(null, null, diagnostics, options, null, sources);
        try {
            if (output == null)
                task.analyze();
            else
                task.generate();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        List<Diagnostic<? extends JavaFileObject>> errors = new ArrayList<>();
        for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics())
            if (d.getKind() == Diagnostic.Kind.ERROR)
                errors.add(d);
        return errors;
    }

    static String read(String path) {
        try {
            return Files.readString(Path.of(path), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static Path scratch;

    static List<Diagnostic<? extends JavaFileObject>> compileOne(String source, String text, String classpath)
            throws IOException {
        String module = System.getProperty("module");
        if (module == null)
            return compile(List.of(new Source(source, text)), classpath, null, List.of());
        if (scratch == null)
            scratch = Files.createTempDirectory("bodycheck");
        Path copy = scratch.resolve(Path.of(System.getProperty("root")).relativize(Path.of(source)));
        Files.createDirectories(copy.getParent());
        Files.writeString(copy, text, StandardCharsets.UTF_8);
        StandardJavaFileManager files = COMPILER.getStandardFileManager(null, null, StandardCharsets.UTF_8);
        List<JavaFileObject> objects = new ArrayList<>();
        files.getJavaFileObjects(copy).forEach(objects::add);
        try {
            return compile(objects, classpath, null, List.of("--patch-module", module + "=" + scratch));
        } finally {
            Files.delete(copy);
        }
    }

    static void each(List<Task> tasks, String classpath) throws IOException {
        Map<String, String> texts = new HashMap<>();
        for (Task t : tasks) {
            String text = texts.computeIfAbsent(t.source(), BodyCheck::read);
            Map<Range, Boolean> constructors = new HashMap<>();
            Map<String, List<Range>> bodies = bodies(t.source(), text, constructors);
            List<Range> mine = bodies.get(t.cls() + "." + t.method() + "/" + t.params());
            if (mine == null || mine.size() != 1) {
                System.out.println("MISSING");
                continue;
            }
            TreeMap<Long, Map.Entry<Long, String>> edits = new TreeMap<>();
            for (List<Range> ranges : bodies.values())
                for (Range r : ranges) {
                    if (r.equals(mine.get(0)))
                        putBody(edits, r, t.body());
                    else if (!constructors.get(r))
                        edits.put(r.start(), Map.entry(r.end(), "{ throw null; }"));
                }
            List<Diagnostic<? extends JavaFileObject>> errors = compileOne(t.source(), replace(text, edits), classpath);
            if (errors.isEmpty())
                System.out.println("OK");
            else
                System.out.println("ERR\t" + errors.get(0).getCode() + "\t"
                                   + errors.get(0).getMessage(Locale.ROOT).split("\n")[0]);
        }
    }

    static void all(List<Task> tasks, String classpath, String output) throws IOException {
        Map<String, TreeMap<Long, Map.Entry<Long, String>>> edits = new TreeMap<>();
        Map<String, String> texts = new HashMap<>();
        Map<String, Map<String, List<Range>>> bodies = new HashMap<>();
        for (Task t : tasks) {
            String text = texts.computeIfAbsent(t.source(), BodyCheck::read);
            Map<String, List<Range>> found = bodies.computeIfAbsent(t.source(), p -> {
                try {
                    return bodies(p, text, new HashMap<>());
                } catch (IOException e) {
                    throw new UncheckedIOException(e);
                }
            });
            List<Range> mine = found.get(t.cls() + "." + t.method() + "/" + t.params());
            if (mine != null && mine.size() == 1)
                putBody(edits.computeIfAbsent(t.source(), p -> new TreeMap<>()), mine.get(0), t.body());
        }
        List<JavaFileObject> sources = new ArrayList<>();
        for (Map.Entry<String, TreeMap<Long, Map.Entry<Long, String>>> e : edits.entrySet())
            sources.add(new Source(e.getKey(), replace(texts.get(e.getKey()), e.getValue())));
        List<Diagnostic<? extends JavaFileObject>> errors = compile(sources, classpath, output, List.of());
        if (errors.isEmpty())
            System.out.println("OK");
        for (Diagnostic<? extends JavaFileObject> d : errors)
            System.out.println("ERR\t" + d.getCode() + "\t" + d.getMessage(Locale.ROOT).split("\n")[0]);
    }
}
