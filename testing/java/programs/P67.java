import java.util.LinkedHashMap;
import java.util.Map;

public class P67 {
    public static void main(String[] args) {
        Map<String, Integer> ages = new LinkedHashMap<>();
        ages.put("ann", 31);
        ages.put("bob", 25);
        ages.put("cy", 40);
        int oldest = -1;
        String who = null;
        for (Map.Entry<String, Integer> e : ages.entrySet()) {
            if (e.getValue() > oldest) {
                oldest = e.getValue();
                who = e.getKey();
            }
        }
        System.out.println(who + " " + oldest);
        StringBuilder keys = new StringBuilder();
        for (String k : ages.keySet()) keys.append(k.charAt(0));
        System.out.println(keys);
        ages.replaceAll((k, v) -> v + k.length());
        System.out.println(ages);
    }
}
