// Runs the JDK's tools (javac, javap, ...) many times in one process: a test that starts a
// virtual machine for each run spends most of its time starting them and compiling the
// tools' own code again.
//
//   java ToolRuns.java <runs>
//     Each line of <runs> is one run: the tool's name and its arguments, separated by tabs.
//     Each run is as the tool's own command would be, with relative paths taken from the
//     current folder. For each run it prints a line "<exit code> <output bytes> <error bytes>",
//     then the tool's output and its error output, as UTF-8.
//     "java [-cp <path>] <class> <arguments>" runs the class's main in a class loader of its own,
//     its output (in the platform's encoding, as java's) and exit status collected as java's
//     would be: System.exit ends the run, an uncaught exception gives status 1. Its main's end
//     ends it too, whatever threads it started.
import java.io.*;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.security.Permission;
import java.util.*;
import java.util.spi.ToolProvider;

public class ToolRuns {
    // System.exit of a program run here, turned into an exception that ends its main.
    static final class ExitCalled extends SecurityException {
        final int status;

        ExitCalled(int status) {
            this.status = status;
        }
    }

    @SuppressWarnings("removal")
    static final class ExitTrap extends SecurityManager {
        @Override
        public void checkPermission(Permission permission) {}

        @Override
        public void checkPermission(Permission permission, Object context) {}

        @Override
        public void checkExit(int status) {
            throw new ExitCalled(status);
        }
    }

    // The program's main in this virtual machine (starting one costs more than most programs'
    // runs); where the runtime no longer lets a program's exit be caught, in a java of its own.
    @SuppressWarnings("removal")
    static int runJava(String[] args, ByteArrayOutputStream out, ByteArrayOutputStream err)
            throws Exception {
        List<URL> path = new ArrayList<>();
        int at = 0;
        for (; at < args.length && args[at].startsWith("-"); ++at) {
            if (!List.of("-cp", "-classpath", "--class-path").contains(args[at]) || at + 1 == args.length) {
                String message = "java: unknown option " + args[at] + "\n";
                err.writeBytes(message.getBytes(StandardCharsets.UTF_8));
                return 2;
            }
            for (String entry : args[++at].split(File.pathSeparator))
                path.add(Path.of(entry).toAbsolutePath().toUri().toURL());
        }
        if (at == args.length) {
            err.writeBytes("java: no class to run\n".getBytes(StandardCharsets.UTF_8));
            return 2;
        }
        try {
            System.setSecurityManager(new ExitTrap());
        } catch (UnsupportedOperationException noManager) {
            return runJavaProcess(args, out, err);
        }
        PrintStream stdout = System.out, stderr = System.err;
        System.setOut(new PrintStream(out, true, Charset.defaultCharset()));
        System.setErr(new PrintStream(err, true, Charset.defaultCharset()));
        ClassLoader parent = ClassLoader.getSystemClassLoader();
        try (URLClassLoader loader = new URLClassLoader(path.toArray(new URL[0]), parent)) {
            Method main = Class.forName(args[at], false, loader).getMethod("main", String[].class);
            main.invoke(null, (Object) Arrays.copyOfRange(args, at + 1, args.length));
            return 0;
        } catch (ReflectiveOperationException | LinkageError failure) {
            Throwable cause = failure instanceof InvocationTargetException ? failure.getCause() : failure;
            for (Throwable t = cause; t != null; t = t.getCause())
                if (t instanceof ExitCalled exit)
                    return exit.status;
            System.err.print("Exception in thread \"main\" ");
            cause.printStackTrace();
            return 1;
        } finally {
            System.setSecurityManager(null);
            System.out.flush();
            System.err.flush();
            System.setOut(stdout);
            System.setErr(stderr);
        }
    }

    static int runJavaProcess(String[] args, ByteArrayOutputStream out, ByteArrayOutputStream err)
            throws Exception {
        List<String> command = new ArrayList<>();
        command.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        command.addAll(Arrays.asList(args));
        File errors = File.createTempFile("toolruns", ".err");
        try {
            Process process = new ProcessBuilder(command).redirectError(errors).start();
            process.getOutputStream().close();
            out.writeBytes(process.getInputStream().readAllBytes());
            int status = process.waitFor();
            err.writeBytes(Files.readAllBytes(errors.toPath()));
            return status;
        } finally {
            errors.delete();
        }
    }

    public static void main(String[] args) throws Exception {
        PrintStream stdout = new PrintStream(new FileOutputStream(FileDescriptor.out), false, StandardCharsets.UTF_8);
        for (String line : Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8)) {
            if (line.isEmpty())
                continue;
            String[] words = line.split("\t", -1);
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            ByteArrayOutputStream err = new ByteArrayOutputStream();
            int code;
            boolean java = words[0].equals("java");
            Optional<ToolProvider> tool = java ? Optional.empty() : ToolProvider.findFirst(words[0]);
            if (java) {
                code = runJava(Arrays.copyOfRange(words, 1, words.length), out, err);
            } else if (tool.isEmpty()) {
                err.writeBytes(("no tool " + words[0] + "\n").getBytes(StandardCharsets.UTF_8));
                code = 127;
            } else {
                try (PrintStream o = new PrintStream(out, true, StandardCharsets.UTF_8);
                     PrintStream e = new PrintStream(err, true, StandardCharsets.UTF_8)) {
                    code = tool.get().run(o, e, Arrays.copyOfRange(words, 1, words.length));
                }
            }
            stdout.print(code + " " + out.size() + " " + err.size() + "\n");
            stdout.write(out.toByteArray());
            stdout.write(err.toByteArray());
        }
        stdout.flush();
    }
}
