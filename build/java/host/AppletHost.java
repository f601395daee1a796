// The applet host the program runs in place of an applet viewer where the JDK has none: it reads
// the first <applet> tag of a page (code, codebase, width, height and its <param> tags), loads
// the class from the page's folder (and the entries of CLASSPATH) and shows the applet in a
// frame, with itself as the applet's stub and context. Closing the frame stops the applet.
//
// java -cp <folder of this class> AppletHost page.html

import java.applet.Applet;
import java.applet.AppletContext;
import java.applet.AppletStub;
import java.applet.AudioClip;
import java.awt.Frame;
import java.awt.Image;
import java.awt.Toolkit;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.Iterator;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

@SuppressWarnings("removal")
// One class file: the host is its frame's window listener too.
public class AppletHost extends WindowAdapter implements AppletStub, AppletContext {
    private static final Pattern APPLET = Pattern.compile("<applet\\b([^>]*)>(.*?)(</applet\\s*>|$)",
                                                          Pattern.CASE_INSENSITIVE | Pattern.DOTALL);
    private static final Pattern PARAM = Pattern.compile("<param\\b([^>]*)>", Pattern.CASE_INSENSITIVE);
    private static final Pattern ATTRIBUTE = Pattern.compile(
        "([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*(?:=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+))?");

    private final URL documentBase;
    private final URL codeBase;
    private final Map<String, String> parameters;
    private Applet applet;

    private AppletHost(URL documentBase, URL codeBase, Map<String, String> parameters) {
        this.documentBase = documentBase;
        this.codeBase = codeBase;
        this.parameters = parameters;
    }

    static Map<String, String> attributes(String text) {
        Map<String, String> out = new HashMap<>();
        Matcher m = ATTRIBUTE.matcher(text);
        while (m.find()) {
            String value = m.group(2) == null ? "" : m.group(2);
            if (value.length() >= 2 && (value.charAt(0) == '"' || value.charAt(0) == '\''))
                value = value.substring(1, value.length() - 1);
            out.put(m.group(1).toLowerCase(Locale.ROOT), value);
        }
        return out;
    }

    static int number(String text, int fallback) {
        try {
            return text == null ? fallback : Math.max(1, Math.min(4096, Integer.parseInt(text.trim())));
        } catch (NumberFormatException e) {
            return fallback;
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 1) {
            System.out.println("usage: AppletHost page.html");
            System.exit(2);
        }
        File page = new File(args[0]).getAbsoluteFile();
        String text = new String(Files.readAllBytes(page.toPath()), StandardCharsets.ISO_8859_1);
        Matcher tag = APPLET.matcher(text);
        if (!tag.find()) {
            System.out.println("No applet in page");
            System.exit(1);
        }
        Map<String, String> applet = attributes(tag.group(1));
        String code = applet.get("code");
        if (code == null || code.isEmpty()) {
            System.out.println("No applet in page");
            System.exit(1);
        }
        Map<String, String> parameters = new HashMap<>();
        Matcher param = PARAM.matcher(tag.group(2));
        while (param.find()) {
            Map<String, String> p = attributes(param.group(1));
            if (p.containsKey("name"))
                parameters.put(p.get("name").toLowerCase(Locale.ROOT), p.getOrDefault("value", ""));
        }
        URL documentBase = page.toURI().toURL();
        String codebase = applet.getOrDefault("codebase", "");
        URL codeBase = new URL(documentBase, codebase.isEmpty() ? "./" : codebase.endsWith("/") ? codebase : codebase + "/");
        List<URL> path = new ArrayList<>();
        path.add(codeBase);
        String classPath = System.getenv("CLASSPATH");
        if (classPath != null)
            for (String entry : classPath.split(File.pathSeparator))
                if (!entry.isEmpty())
                    path.add(new File(entry).getAbsoluteFile().toURI().toURL());
        String className = code.endsWith(".class") ? code.substring(0, code.length() - 6) : code;
        className = className.replace('/', '.');

        AppletHost host = new AppletHost(documentBase, codeBase, parameters);
        ClassLoader loader = new URLClassLoader(path.toArray(new URL[0]), AppletHost.class.getClassLoader());
        host.applet = (Applet) loader.loadClass(className).getDeclaredConstructor().newInstance();
        host.applet.setStub(host);
        Frame frame = new Frame(page.getName() + " - " + className);
        frame.add(host.applet);
        frame.addWindowListener(host);
        host.applet.setSize(number(applet.get("width"), 300), number(applet.get("height"), 200));
        host.applet.init();
        frame.pack();
        frame.setVisible(true);
        host.applet.start();
    }

    @Override
    public void windowClosing(WindowEvent e) {
        applet.stop();
        applet.destroy();
        System.exit(0);
    }

    // AppletStub
    @Override
    public boolean isActive() {
        return true;
    }

    @Override
    public URL getDocumentBase() {
        return documentBase;
    }

    @Override
    public URL getCodeBase() {
        return codeBase;
    }

    @Override
    public String getParameter(String name) {
        return name == null ? null : parameters.get(name.toLowerCase(Locale.ROOT));
    }

    @Override
    public AppletContext getAppletContext() {
        return this;
    }

    @Override
    public void appletResize(int width, int height) {
        applet.setSize(width, height);
    }

    // AppletContext
    @Override
    public AudioClip getAudioClip(URL url) {
        return null;
    }

    @Override
    public Image getImage(URL url) {
        return Toolkit.getDefaultToolkit().getImage(url);
    }

    @Override
    public Applet getApplet(String name) {
        return null;
    }

    @Override
    public Enumeration<Applet> getApplets() {
        return Collections.enumeration(Collections.singletonList(applet));
    }

    @Override
    public void showDocument(URL url) {
        System.out.println("showDocument " + url);
    }

    @Override
    public void showDocument(URL url, String target) {
        showDocument(url);
    }

    @Override
    public void showStatus(String status) {
        System.out.println(status);
    }

    @Override
    public void setStream(String key, InputStream stream) throws IOException {
    }

    @Override
    public InputStream getStream(String key) {
        return null;
    }

    @Override
    public Iterator<String> getStreamKeys() {
        return Collections.<String>emptyList().iterator();
    }
}
